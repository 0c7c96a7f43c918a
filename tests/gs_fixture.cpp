/*
 * Saves the prologue and the program as a .ps file next to the target, then has Ghostscript turn
 * it into the PDF; only exit status 0 counts as success.
 */
#include "gs_fixture.h"

#include "e2e_harness.h"

bool make_ps_pdf(const std::string& dir, const std::string& name, const std::string& program,
                 std::string* error) {
    const std::string ps = dir + "/" + name + ".ps";
    write_file(ps, std::string(ps_prologue) + program);
    // Pages keep the orientation the program gives them.
    return run_command(
               "gs -q -dNOPAUSE -dBATCH -dSAFER -dAutoRotatePages=/None -sDEVICE=pdfwrite -o " +
                   shell_quoted(dir + "/" + name) + " " + shell_quoted(ps),
               error) == 0;
}
