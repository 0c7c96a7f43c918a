#include "printed/page_text_client.h"

page_text_reply read_page_text(const page_text_request& /*request*/) {
    page_text_reply reply;
    reply.reason = "page-text helper missing";
    return reply;
}
