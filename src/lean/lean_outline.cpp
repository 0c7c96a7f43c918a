#include "lean/lean_outline.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <queue>

#include "lean/lean_decline.h"
#include "lean/lean_item.h"
#include "lean/lean_values.h"
#include "lean/parallel.h"
#include "lean/read_ahead.h"
#include "reading/find_bytes.h"
#include "reading/input_image.h"
#include "reading/pdf_header.h"
#include "reading/pdf_lexer.h"
#include "reading/pdf_string.h"

namespace {
using reference = lean_ref;

// An item read, whose links are still to follow.
struct pending_item {
    int32_t index = 0;  // its slot: items are held in the order they are read
    reference first, next;
};

// An item's /First and /Next, by object number and generation: 12 bytes.
struct item_links {
    int32_t first = -1;
    int32_t next = -1;
    uint16_t first_generation = 0;
    uint16_t next_generation = 0;
};

struct outline_walk {
    lean_file* file = nullptr;
    lean_outline* outline = nullptr;
    std::vector<int32_t> slot_of;   // by object number; -1 when no item was read there
    std::vector<item_links> links;  // by slot
    // The links still to read, first child before next sibling: the items
    // are met in the outline's order, the order in which writers number
    // and store them, whichever way the numbers run.
    // Each as its number and generation in one integer (number << 16 | generation).
    std::vector<int64_t> pending;
    item_scratch item;  // reused for every item
    read_ahead ahead;
    bool check_references = true;  // each item's references must find their objects
    std::vector<bool> referenced;  // by object number: named in an item's keys
    std::string scratch;           // likewise
    int64_t encrypt_number = -1;   // the encryption dictionary's object, where it has one
    int64_t own_block = -1;        // the block of kept keys the walk copies into
    bool declined = false;
};

// An item's text as read: its other keys, where a stream read ahead holds
// them (block -1: in a buffer of the walk's), and its /Title's text when no string.
struct item_text {
    std::string_view pairs, title_text;
    int64_t block = -1;
    size_t start = 0;
};
}  // namespace

// Blocks of this size, so that the arena grows without moving what it holds.
static const size_t arena_block = size_t{1} << 22;

int64_t arena_add(lean_arena* arena, std::string_view text) {
    std::vector<std::string>& blocks = arena->blocks;
    if (blocks.empty() || blocks.back().size() + text.size() > blocks.back().capacity()) {
        blocks.emplace_back();
        blocks.back().reserve(std::max(arena_block, text.size()));
    }
    auto start = static_cast<int64_t>(((blocks.size() - 1) << 32) | blocks.back().size());
    blocks.back() += text;
    return start;
}

std::string_view arena_text(const lean_arena& arena, int64_t start, size_t length) {
    const std::string& block = arena.blocks[static_cast<size_t>(start >> 32)];
    return std::string_view(block).substr(static_cast<size_t>(start & 0xFFFFFFFF), length);
}

std::string_view item_pairs(const lean_outline& outline, size_t index) {
    const kept_text& kept = outline.pairs_at[index];
    return std::string_view(*outline.pair_blocks[kept.block]).substr(kept.start, kept.length);
}

// A block of the walk's own copies of items' keys: it fills without moving.
static const size_t pairs_block = size_t{1} << 20;

// Keeps the item's other keys for the writer, where the stream read ahead
// holds them or else as a copy, while there is room; past it, none.
static void keep_pairs(outline_walk* walk, const item_text& text) {
    kept_pairs& kept = walk->ahead.pairs;
    auto block = static_cast<uint32_t>(text.block);
    size_t start = text.start;
    if (text.block < 0) {
        if (text.pairs.size() > kept.left) stop_keeping_pairs(&walk->ahead);
        if (!kept.keeping) return;
        kept.left -= text.pairs.size();
        std::string* own = walk->own_block >= 0
                               ? kept.blocks[static_cast<size_t>(walk->own_block)].get()
                               : nullptr;
        if (!own || own->size() + text.pairs.size() > own->capacity()) {
            walk->own_block = static_cast<int64_t>(kept.blocks.size());
            kept.blocks.push_back(std::make_unique<std::string>());
            own = kept.blocks.back().get();
            own->reserve(std::max(pairs_block, text.pairs.size()));
        }
        block = static_cast<uint32_t>(walk->own_block);
        start = own->size();
        *own += text.pairs;
    }
    walk->outline->pairs_at.push_back(
        {block, static_cast<uint32_t>(start), static_cast<uint32_t>(text.pairs.size())});
}

std::string_view item_title_text(const lean_outline& outline, size_t index) {
    const lean_keys& k = outline.keys[index];
    if (k.title_text == 0) return {};
    return arena_text(outline.arena, outline.title_texts[k.title_text - 1], k.title_length);
}

// A /Title given by reference, read through: its string's bytes, or none
// when it names nothing, or other.
static bool title_through(outline_walk* walk, reference ref, item_values* values,
                          std::string* bytes) {
    lean_object object;
    lookup found = find_object(walk->file, ref.number, ref.generation, &object);
    if (found == lookup::declined) return false;
    if (found == lookup::missing) return true;
    std::string_view text = object.text.substr(0, static_cast<size_t>(object.value_end));
    pdf_token token = next_token(text, 0);
    // One token fills the object; anything else is the general reader's.
    if (next_token(text, token.end).kind != token_kind::end)
        return decline_because("a /Title reference names more than one value");
    if (token.kind == token_kind::keyword && token_is(text, token, "null")) return true;
    if (token.kind != token_kind::literal_string && token.kind != token_kind::hex_string) {
        values->title = title_form::other;
        return true;
    }
    values->title = title_form::bytes;
    return string_bytes(*walk->file, token, text, object.plain,
                        string_key(*walk->file, ref.number, ref.generation), bytes);
}

static void store_title(outline_model* model, std::string_view bytes, item_values* values) {
    values->title_raw.start = static_cast<int64_t>(model->title_store.size());
    model->title_store += bytes;
    values->title_raw.end = static_cast<int64_t>(model->title_store.size());
}

// Takes an item read: its links into `item`, its values into the model,
// its /Title's text when no string into the arena, its other keys while
// they are kept, and marks what its values name.
static bool take_item(outline_walk* walk, const parsed_item& parsed, const item_text& text,
                      std::string_view title, const value_ref* references, size_t reference_count,
                      pending_item* item) {
    std::string_view title_text = text.title_text;
    // What the keys name is checked once the walk is done (see check_referenced).
    const std::vector<lean_entry>& entries = walk->file->entries;
    for (size_t r = 0; r < reference_count; ++r) {
        const value_ref& ref = references[r];
        if (ref.number <= 0 || static_cast<size_t>(ref.number) >= walk->referenced.size()) continue;
        walk->referenced[static_cast<size_t>(ref.number)] = true;
        // A generation other than the one listed: the library looks for it
        // in older sections too, and repairs what it finds there.
        const lean_entry& entry = entries[static_cast<size_t>(ref.number)];
        if ((entry.type == 1 && entry.field3 != ref.generation) ||
            (entry.type == 2 && ref.generation != 0))
            return decline_because("an item names a generation its entry does not list");
    }
    lean_outline* outline = walk->outline;
    auto index = static_cast<size_t>(item->index);
    item_values values = values_of(outline->model, outline->model.items[index]);
    // The encryption dictionary rewritten as an item would have its strings
    // encrypted, and the file would no longer open.
    if (values.object_number == walk->encrypt_number)
        return decline_because("the encryption dictionary stands as an outline item");
    if (parsed.has_count) values.count = parsed.count;
    values.title = parsed.title;
    lean_keys k;
    k.digest = parsed.keys_digest;
    k.title_length = parsed.title_length;
    k.has_count = parsed.has_count;
    k.title_direct = parsed.title_direct;
    if (!title_text.empty()) {
        if (outline->title_texts.size() >= UINT32_MAX)
            return decline_because("too many titles that are no strings");
        outline->title_texts.push_back(arena_add(&outline->arena, title_text));
        k.title_text = static_cast<uint32_t>(outline->title_texts.size());
    }
    if (parsed.title_ref.number > 0) {
        values.title = title_form::none;
        std::string through;
        if (!title_through(walk, parsed.title_ref, &values, &through)) return false;
        if (values.title == title_form::bytes) store_title(&outline->model, through, &values);
    } else if (values.title == title_form::bytes) {
        store_title(&outline->model, title, &values);
    }
    set_item_values(&outline->model, index, values);
    outline->keys[index] = k;
    if (walk->ahead.pairs.keeping) keep_pairs(walk, text);
    if (!walk->ahead.pairs.keeping && !outline->pairs_at.empty())
        std::vector<kept_text>().swap(outline->pairs_at);
    item->first = parsed.first;
    item->next = parsed.next;
    return true;
}

// Reads the item's dictionary and takes it.
static bool read_item(outline_walk* walk, const lean_object& object, int64_t number,
                      int64_t generation, pending_item* item) {
    parsed_item parsed;
    std::string& keys = walk->scratch;
    keys.clear();
    std::string title;
    if (!parse_item(*walk->file, object, number, generation, item->index == 0,
                    walk->check_references, &walk->item, &parsed, &keys, &title))
        return false;
    size_t count = walk->check_references ? walk->item.references.size() : 0;
    item_text text;
    text.pairs = std::string_view(keys).substr(0, parsed.keys_length);
    text.title_text = std::string_view(keys).substr(parsed.keys_length);
    return take_item(walk, parsed, text, title, walk->item.references.data(), count, item);
}

// Takes an item read ahead, from its stream's text.
static bool take_ahead(outline_walk* walk, const ahead_item& ahead, const ahead_stream& stream,
                       pending_item* item) {
    // Read ahead before the walk stopped keeping keys, or after.
    if (walk->ahead.pairs.keeping && !ahead.has_pairs)
        return decline_because("an item read ahead without its keys");
    const parsed_item& parsed = ahead.item;
    std::string_view title = std::string_view(stream.titles).substr(ahead.title, ahead.title_size);
    std::string_view keys = stream_keys(walk->ahead, stream).substr(ahead.keys);
    size_t pairs = ahead.has_pairs ? parsed.keys_length : 0;
    item_text text{keys.substr(0, pairs), keys.substr(pairs, parsed.title_length),
                   static_cast<int64_t>(stream.keys_block), ahead.keys};
    return take_item(walk, parsed, text, title, stream.references.data() + ahead.references,
                     ahead.reference_count, item);
}

static void push_link(outline_walk* walk, reference ref) {
    if (ref.number > 0) walk->pending.push_back(ref.number << 16 | ref.generation);
}

static item_links links_of(const pending_item& item) {
    auto number = [](const reference& ref) {
        return ref.number > 0 ? static_cast<int32_t>(ref.number) : -1;
    };
    return {number(item.first), number(item.next), static_cast<uint16_t>(item.first.generation),
            static_cast<uint16_t>(item.next.generation)};
}

// Reads the item `ref` names into a new slot, unless one holds it or the
// link names no dictionary.
static void read_linked(outline_walk* walk, reference ref) {
    auto number = static_cast<size_t>(ref.number);
    if (number >= walk->slot_of.size() || walk->slot_of[number] >= 0) return;
    let_go_of_streams(walk->file);
    const ahead_stream* stream = nullptr;
    const ahead_item* ahead =
        find_ahead(&walk->ahead, *walk->file, ref.number, ref.generation, &stream);
    lean_object object;
    if (!ahead) {
        lookup found = find_object(walk->file, ref.number, ref.generation, &object);
        if (found == lookup::declined) walk->declined = true;
        if (found != lookup::found || object.is_stream ||
            next_token(object.text, 0).kind != token_kind::dict_open)
            return;
    }
    outline_model& model = walk->outline->model;
    if (model.items.size() >= INT32_MAX) {
        note_decline("too many outline items");
        walk->declined = true;
        return;
    }
    item_values values;
    values.object_number = ref.number;
    values.generation = ref.generation;
    pending_item item;
    item.index = static_cast<int32_t>(add_item(&model, values));
    walk->outline->keys.emplace_back();
    walk->slot_of[number] = item.index;
    bool read = false;
    if (!ahead) {
        read = read_item(walk, object, ref.number, ref.generation, &item);
    } else if (ahead->kind == ahead_kind::item) {
        read = take_ahead(walk, *ahead, *stream, &item);
    }
    if (!read) {
        if (ahead && ahead->kind != ahead_kind::item) note_decline("an outline item does not read");
        walk->declined = true;
        return;
    }
    walk->links.push_back(links_of(item));
    push_link(walk, item.next);
    push_link(walk, item.first);
}

// Every object an item's keys name, but the items (read already), must read
// as a reader would read it, or be nothing (which readers take as null): a
// key naming what its entry cannot find, or what does not parse, is the
// general reader's to repair or refuse. In number order, each once.
static bool check_referenced(outline_walk* walk) {
    lean_file* file = walk->file;
    for (size_t number = 1; number < walk->referenced.size(); ++number) {
        if (!walk->referenced[number] || walk->slot_of[number] >= 0) continue;
        const lean_entry& entry = file->entries[number];
        if (entry.type != 1 && entry.type != 2) continue;
        let_go_of_streams(file);
        lean_object object;
        lookup found = find_object(file, static_cast<int64_t>(number),
                                   entry.type == 1 ? entry.field3 : 0, &object);
        if (found == lookup::declined) return false;
        if (found == lookup::missing) continue;
        if (!one_plain_value(object.text.substr(0, static_cast<size_t>(object.value_end))))
            return decline_because("an object an item names is no plain value");
    }
    return true;
}

// Every item the links reach, each read once, lowest number first.
static void read_reached(outline_walk* walk) {
    while (!walk->pending.empty() && !walk->declined) {
        int64_t link = walk->pending.back();
        walk->pending.pop_back();
        read_linked(walk, {link >> 16, link & 0xFFFF});
    }
}

namespace {
// The general reader's walk replayed over the items read: the order in
// which it meets them gives each its index.
struct index_walk {
    const outline_walk* walk = nullptr;
    std::vector<int32_t> index_of_slot;
    std::vector<int32_t> slot_of_index;
    std::vector<int32_t> pending;  // indices
};
}  // namespace

// The slot of the item a link names; -1 when no item was read there.
static int32_t slot_linked(const outline_walk& walk, int32_t number, uint16_t generation) {
    if (number <= 0 || static_cast<size_t>(number) >= walk.slot_of.size()) return -1;
    int32_t slot = walk.slot_of[static_cast<size_t>(number)];
    if (slot < 0) return -1;
    const outline_model& model = walk.outline->model;
    if (item_generation(model, model.items[static_cast<size_t>(slot)]) != generation) return -1;
    return slot;
}

// Each item's links made slots, in slot order: the walk read the items in
// about their numbers' order, so this pass meets them nearly in turn, and
// the replay below then looks up nothing by number.
static void link_slots(outline_walk* walk) {
    for (item_links& links : walk->links) {
        links.first = slot_linked(*walk, links.first, links.first_generation);
        links.next = slot_linked(*walk, links.next, links.next_generation);
    }
}

static int32_t index_link(index_walk* w, int32_t slot) {
    if (slot < 0) return -1;
    int32_t& index = w->index_of_slot[static_cast<size_t>(slot)];
    if (index < 0) {
        index = static_cast<int32_t>(w->slot_of_index.size());
        w->slot_of_index.push_back(slot);
        w->pending.push_back(index);
    }
    return index;
}

// Gathers `slotted`, held by slot, into the order of `slot_of_index`.
template <typename value>
static void gather(const std::vector<int32_t>& slot_of_index, std::vector<value>* slotted) {
    std::vector<value> ordered;
    ordered.reserve(slotted->size());
    for (int32_t slot : slot_of_index) ordered.push_back((*slotted)[static_cast<size_t>(slot)]);
    slotted->swap(ordered);
}

// Puts the items in the general reader's order, each linked by index.
// False when its walk does not meet every item read (it always should).
static bool index_items(outline_walk* walk, lean_outline* outline) {
    size_t count = outline->model.items.size();
    index_walk w{walk, std::vector<int32_t>(count, -1), {0}, {0}};
    w.index_of_slot[0] = 0;
    std::vector<outline_item>& items = outline->model.items;
    link_slots(walk);
    while (!w.pending.empty()) {
        int32_t index = w.pending.back();
        w.pending.pop_back();
        auto slot = static_cast<size_t>(w.slot_of_index[static_cast<size_t>(index)]);
        const item_links links = walk->links[slot];
        int32_t first = index_link(&w, links.first);
        // The root's /Next, if any, is not part of the tree.
        int32_t next = index == 0 ? -1 : index_link(&w, links.next);
        items[slot].first_child = first;
        items[slot].next_sibling = next;
    }
    if (w.slot_of_index.size() != count)
        return decline_because("an item read is not reached as the library walks");
    std::vector<item_links>().swap(walk->links);
    std::vector<int32_t>().swap(w.index_of_slot);
    // Copied in order rather than swapped round the permutation's cycles:
    // the reads do not wait on each other.
    gather(w.slot_of_index, &items);
    gather(w.slot_of_index, &outline->keys);
    // Kept for every item, or for none.
    if (outline->pairs_at.size() != count) std::vector<kept_text>().swap(outline->pairs_at);
    if (!outline->pairs_at.empty()) gather(w.slot_of_index, &outline->pairs_at);
    return true;
}

// A value of the trailer, as its text; empty when absent.
static std::string_view trailer_value(const lean_file& file, std::string_view key) {
    int64_t start = 0, end = 0;
    if (!dictionary_value(file.trailer, 0, key, &start, &end)) return {};
    return std::string_view(file.trailer)
        .substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
}

// The encryption dictionary's text, given directly or by reference to a
// plain object; empty when it does not read.
static std::string_view encrypt_text(lean_file* file, std::string_view value) {
    pdf_value v = read_value(value, 0);
    if (!v.reference) return value;
    lean_object object;
    if (find_object(file, v.number, v.generation, &object) != lookup::found || !object.plain ||
        object.is_stream)
        return {};
    return object.text.substr(0, static_cast<size_t>(object.value_end));
}

static bool open_encryption(lean_file* file, const file_password& password) {
    std::string_view encrypt = trailer_value(*file, "/Encrypt");
    if (encrypt.empty()) return true;
    std::string_view dict = encrypt_text(file, encrypt);
    // Empty where the trailer has no /ID: the key is then made with an empty first ID.
    std::string_view id = trailer_value(*file, "/ID");
    // References inside would need objects the minimal file does not hold.
    if (dict.empty()) return decline_because("the encryption dictionary does not read");
    if (has_reference(dict) || has_reference(id))
        return decline_because("a reference inside the encryption dictionary or /ID");
    return open_lean_crypt(dict, id, password, &file->crypt);
}

static bool read_catalog(lean_file* file, lean_outline* outline, reference* root) {
    pdf_value ref = read_value(trailer_value(*file, "/Root"), 0);
    if (!ref.reference) return decline_because("no /Root reference in the trailer");
    lean_object catalog;
    lookup found = find_object(file, ref.number, ref.generation, &catalog);
    // Where the reader below declined (its object stream, say), its reason stands.
    if (found == lookup::declined && noted_decline()) return false;
    if (found != lookup::found || catalog.is_stream)
        return decline_because("the catalog does not read");
    outline->catalog_number = ref.number;
    outline->catalog_generation = ref.generation;
    std::string_view text = catalog.text.substr(0, static_cast<size_t>(catalog.value_end));
    std::vector<dict_pair> pairs;
    if (!dictionary_pairs(text, &pairs)) return decline_because("the catalog does not read");
    std::string_view header = file->bytes.image.substr(static_cast<size_t>(file->bytes.header));
    outline->version_allows_streams = version_at_least_1_5(header.substr(5));
    for (const dict_pair& pair : pairs) {
        std::string_view name = pair_name(text, pair);
        if (name == "/Outlines") {
            *root = lean_ref_at(text, pair.value_start);
            // An outline given directly is the general reader's.
            if (root->number <= 0)
                return decline_because("an outline given directly in the catalog");
        } else if (name == "/Version") {
            std::string_view version = pair_value(text, pair);
            if (version.size() > 1 && version[0] == '/' && version_at_least_1_5(version.substr(1)))
                outline->version_allows_streams = true;
        }
    }
    return true;
}

// Room for an item an object, as no outline has more: reserved, not
// touched, so that nothing moves as the walk fills it (a fresh page costs
// more than what is written on it, and a moved vector takes pages twice).
static void reserve_items(size_t objects, outline_walk* walk) {
    lean_outline* outline = walk->outline;
    outline->model.items.reserve(objects);
    outline->keys.reserve(objects);
    walk->links.reserve(objects);
    outline->pairs_at.reserve(objects);
}

lean_status read_lean_outline(const lean_bytes& bytes, const file_password& password,
                              const read_ahead_limits& limits, lean_file* file,
                              lean_outline* outline) {
    // The trailer's keys are written again as they stand: each must be plain.
    std::vector<dict_pair> trailer_pairs;
    if (!read_lean_sections(bytes, file)) {
        if (!noted_decline()) note_decline("the cross-reference sections do not read");
        return lean_status::declined;
    }
    if (!dictionary_pairs(file->trailer, &trailer_pairs)) {
        note_decline("the trailer holds more than plain values");
        return lean_status::declined;
    }
    if (!open_encryption(file, password)) return lean_status::declined;
    reference root;
    if (!read_catalog(file, outline, &root)) return lean_status::declined;
    if (root.number <= 0) return lean_status::no_bookmarks;
    outline_walk walk;
    walk.file = file;
    walk.outline = outline;
    walk.slot_of.assign(file->entries.size(), -1);
    walk.referenced.assign(file->entries.size(), false);
    pdf_value encrypt = read_value(trailer_value(*file, "/Encrypt"), 0);
    if (encrypt.reference) walk.encrypt_number = encrypt.number;
    lean_object object;
    lookup found = find_object(file, root.number, root.generation, &object);
    if (found == lookup::declined) return lean_status::declined;
    if (found == lookup::missing || object.is_stream ||
        next_token(object.text, 0).kind != token_kind::dict_open)
        return lean_status::no_bookmarks;
    item_values values;
    values.object_number = root.number;
    values.generation = root.generation;
    add_item(&outline->model, values);
    outline->keys.emplace_back();
    walk.slot_of[static_cast<size_t>(root.number)] = 0;
    reserve_items(file->entries.size(), &walk);
    start_read_ahead(*file, limits, &walk.ahead);
    walk.ahead.pairs.keeping = limits.kept_pairs > 0;
    walk.ahead.pairs.left = limits.kept_pairs;
    pending_item item;
    if (!read_item(&walk, object, root.number, root.generation, &item))
        return lean_status::declined;
    walk.links.push_back(links_of(item));
    push_link(&walk, item.first);
    foresee_walk(*file, item.first.number, &walk.ahead);
    read_reached(&walk);
    if (walk.declined || !check_referenced(&walk)) return lean_status::declined;
    if (walk.ahead.pairs.keeping) outline->pair_blocks = std::move(walk.ahead.pairs.blocks);
    let_go_of_streams(file);
    if (!index_items(&walk, outline)) return lean_status::declined;
    return outline->model.items[0].first_child < 0 ? lean_status::no_bookmarks : lean_status::read;
}

// A field tree's node: /FT /Sig on it (or on a parent, which its kids
// inherit) makes a signature field.
static signature_answer field_signed(lean_file* file, std::string_view fields) {
    std::vector<reference> stack;
    std::vector<bool> seen(file->entries.size(), false);
    auto push_all = [&](std::string_view array) {
        for (int64_t pos = 0;;) {
            pdf_value v = read_value(array, pos);
            if (v.end < 0) return;
            if (v.reference && v.number > 0) stack.push_back({v.number, v.generation});
            pos = v.end;
        }
    };
    if (next_token(fields, 0).kind != token_kind::array_open) return signature_answer::unknown;
    push_all(fields.substr(1));
    while (!stack.empty()) {
        reference ref = stack.back();
        stack.pop_back();
        auto number = static_cast<size_t>(ref.number);
        if (number >= seen.size() || seen[number]) continue;
        seen[number] = true;
        lean_object object;
        lookup found = find_object(file, ref.number, ref.generation, &object);
        if (found == lookup::declined) return signature_answer::unknown;
        if (found == lookup::missing) continue;
        std::string_view text = object.text.substr(0, static_cast<size_t>(object.value_end));
        int64_t start = 0, end = 0;
        if (dictionary_value(text, 0, "/FT", &start, &end) && slice(text, start, end) == "/Sig")
            return signature_answer::signed_file;
        if (dictionary_value(text, 0, "/Kids", &start, &end)) {
            std::string kids(slice(text, start, end));
            if (!kids.empty() && kids[0] == '[') push_all(std::string_view(kids).substr(1));
        }
        let_go_of_streams(file);
    }
    return signature_answer::unsigned_file;
}

enum class byte_range { none, named, misplaced };

// Whether the plain object at `offset` is a dictionary that names
// /ByteRange; misplaced when `number` (-1: an older revision's, not
// checked) is not what stands there, which a reader would repair.
static byte_range names_byte_range(const lean_file& file, int64_t offset, int64_t number,
                                   int64_t generation) {
    int64_t pos = 0;
    std::string_view text = bytes_at(file.bytes, offset, &pos);
    if (pos < 0) return number < 0 ? byte_range::none : byte_range::misplaced;
    pdf_token n = next_token(text, pos);
    pdf_token g = next_token(text, n.end);
    pdf_token obj = next_token(text, g.end);
    bool lands = n.start == pos && n.kind == token_kind::integer && n.value == number &&
                 g.kind == token_kind::integer && g.value == generation &&
                 token_is(text, obj, "obj");
    if (number >= 0 && !lands) return byte_range::misplaced;
    if (!token_is(text, obj, "obj")) return byte_range::none;
    // The object's value (a stream's dictionary) must be plain too: readers
    // read some the walk does not (a linearization dictionary), and repair
    // what they cannot.
    int64_t end = plain_value_at(text, obj.end);
    pdf_token closing = end < 0 ? pdf_token{} : next_token(text, end);
    if (number >= 0 &&
        (end < 0 || (!token_is(text, closing, "endobj") && !token_is(text, closing, "stream"))))
        return byte_range::misplaced;
    pdf_token open = next_token(text, obj.end);
    if (end < 0 || open.kind != token_kind::dict_open) return byte_range::none;
    std::string_view dict = slice(text, open.start, end);
    for (size_t at = dict.find("/ByteRange"); at != std::string_view::npos;
         at = dict.find("/ByteRange", at + 1)) {
        size_t after = at + 10;
        if (after >= dict.size() || !is_regular(dict[after])) return byte_range::named;
    }
    return byte_range::none;
}

// What the plain objects numbered [from, to) hold: misplaced when any is,
// else named when any names /ByteRange. The pages of a run of objects
// stored close together are given back behind the reading: a million of
// them would otherwise count whole. What lies between objects far apart
// (stream data) is left mapped, for the write.
static byte_range objects_name_byte_range(const lean_file& file, size_t from, size_t to) {
    constexpr int64_t close_together = 1 << 12;
    std::string_view image = file.bytes.image;
    auto in_image = static_cast<int64_t>(image.size()) - file.bytes.header;
    bool named = false;
    forward_release release;
    int64_t last = -1;  // where the last object read stands
    for (size_t number = from; number < to; ++number) {
        const lean_entry& entry = file.entries[number];
        if (entry.type != 1) continue;
        if (entry.field2 >= 0 && entry.field2 < in_image) {
            int64_t at = file.bytes.header + entry.field2;
            if (last < 0 || at < last || at - last > close_together) {
                if (last >= 0) release_read_pages(image, release.released, last);
                release.released = at;
            }
            last = at;
            release_behind(image, at, &release);
        }
        byte_range found =
            names_byte_range(file, entry.field2, static_cast<int64_t>(number), entry.field3);
        if (found == byte_range::misplaced) return found;
        named = named || found == byte_range::named;
    }
    if (last >= 0) release_read_pages(image, release.released, last);
    return named ? byte_range::named : byte_range::none;
}

// Whether any plain object of the file's view names /ByteRange, or is
// misplaced. The objects are read a run of numbers at a time on a few
// threads: each is read alone, and a million cost as much as the in-place
// reader's whole pass.
static byte_range plain_objects_name_byte_range(const lean_file& file) {
    constexpr size_t run = 1 << 15;
    size_t size = file.entries.size();
    size_t runs = size > 1 ? (size - 1 + run - 1) / run : 0;
    std::vector<byte_range> found(runs, byte_range::none);
    bool ran = run_parallel(runs, worth_threads(runs, run), [&](size_t i) {
        size_t from = 1 + i * run;
        found[i] = objects_name_byte_range(file, from, std::min(size, from + run));
        return true;
    });
    if (!ran) return byte_range::misplaced;  // not read whole: no answer
    bool named = false;
    for (byte_range f : found) {
        if (f == byte_range::misplaced) return f;
        named = named || f == byte_range::named;
    }
    return named ? byte_range::named : byte_range::none;
}

signature_answer lean_signature(lean_file* file, const lean_outline& outline) {
    // Every plain object of the file's view is read to its dictionary: one
    // whose entry does not land on it makes the file one a reader repairs.
    byte_range plain = plain_objects_name_byte_range(*file);
    if (plain == byte_range::misplaced) return signature_answer::unknown;
    bool named = plain == byte_range::named;
    for (int64_t offset : file->replaced)
        named = named || names_byte_range(*file, offset, -1, 0) == byte_range::named;
    if (named) return signature_answer::signed_file;
    lean_object catalog;
    if (find_object(file, outline.catalog_number, outline.catalog_generation, &catalog) !=
        lookup::found)
        return signature_answer::unknown;
    std::string_view text = catalog.text.substr(0, static_cast<size_t>(catalog.value_end));
    int64_t start = 0, end = 0;
    if (!dictionary_value(text, 0, "/AcroForm", &start, &end))
        return signature_answer::unsigned_file;
    std::string form_text(slice(text, start, end));
    pdf_value form = read_value(form_text, 0);
    lean_object form_object;
    if (form.reference) {
        lookup found = find_object(file, form.number, form.generation, &form_object);
        if (found == lookup::declined) return signature_answer::unknown;
        if (found == lookup::missing) return signature_answer::unsigned_file;
        form_text =
            std::string(form_object.text.substr(0, static_cast<size_t>(form_object.value_end)));
    }
    if (!dictionary_value(form_text, 0, "/Fields", &start, &end))
        return signature_answer::unsigned_file;
    std::string fields(slice(form_text, start, end));
    pdf_value fields_ref = read_value(fields, 0);
    if (fields_ref.reference) {
        lean_object array;
        lookup found = find_object(file, fields_ref.number, fields_ref.generation, &array);
        if (found == lookup::declined) return signature_answer::unknown;
        if (found == lookup::missing) return signature_answer::unsigned_file;
        fields = std::string(array.text.substr(0, static_cast<size_t>(array.value_end)));
    }
    return field_signed(file, fields);
}

signature_answer lean_signature_of(std::string_view image, int64_t header,
                                   const signature_ruled_out& ruled_out) {
    lean_file file;
    lean_outline outline;
    reference root;
    if (!read_lean_sections({image, {}, header}, &file)) return signature_answer::unknown;
    if (ruled_out && ruled_out(file.entries.size())) return signature_answer::unsigned_file;
    if (!read_catalog(&file, &outline, &root)) return signature_answer::unknown;
    // An encrypted file's objects in object streams need its key: the field
    // walk may meet them.
    if (!trailer_value(file, "/Encrypt").empty()) return signature_answer::unknown;
    return lean_signature(&file, outline);
}

bool read_lean_item(lean_file* file, int64_t number, int64_t generation, bool root,
                    lean_outline* into) {
    into->model.items.clear();
    into->model.wide.clear();
    into->model.title_store.clear();
    into->keys.clear();
    into->title_texts.clear();
    // The first block stays, emptied, for the next item.
    if (into->arena.blocks.size() > 1) into->arena.blocks.resize(1);
    if (!into->arena.blocks.empty()) into->arena.blocks[0].clear();
    let_go_of_streams(file);
    lean_object object;
    if (find_object(file, number, generation, &object) != lookup::found || object.is_stream)
        return false;
    // One walk a thread, its scratch kept: the read-back reads a million items.
    thread_local outline_walk walk;
    walk.file = file;
    walk.outline = into;
    walk.declined = false;
    // Reading back, the keys are compared with those the input's walk checked.
    walk.check_references = false;
    item_values values;
    values.object_number = number;
    values.generation = generation;
    add_item(&into->model, values);
    into->keys.emplace_back();
    pending_item item;
    // The root's /Title is one of its other keys.
    item.index = root ? 0 : 1;
    if (!root) {
        add_item(&into->model, values);
        into->keys.emplace_back();
    }
    return read_item(&walk, object, number, generation, &item);
}
