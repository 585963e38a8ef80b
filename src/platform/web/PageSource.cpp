#include "platform/web/PageSource.h"

#include <gumbo.h>
#include <litehtml/litehtml.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unordered_set>

#include "platform/web/PageLimits.h"

namespace pelmo {

namespace {

using L = PageLimits;
using R = Result<PageSource>;

bool space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool asciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string lowerCase(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// --- The source, before gumbo reads it -------------------------------------------------------------

// The states of HTML's tokenizer inside a tag, after its name.
enum TagState { BEFORE_NAME, NAME, AFTER_NAME, BEFORE_VALUE, DOUBLE_QUOTED, SINGLE_QUOTED, UNQUOTED, AFTER_QUOTED, SELF_CLOSING, STATES };

// The start tags the source can hold and the most attributes any tag of it can have, counted at
// every '<' that could open a tag (in a script or a comment too), so that neither depends on how
// gumbo reads the rest. Linear: the attributes are counted by HTML's own tag states, run once
// backwards over the whole source for every state at once.
struct SourceCount {
    int startTags = 0;
    int mostAttributes = 0;
};

SourceCount countSource(std::string_view s) {
    const std::size_t n = s.size();
    // Attributes a tag goes on to have from each position in two of the states, and where the
    // run of a tag name from each position stops.
    std::vector<int> beforeName(n + 1, 0), selfClosing(n + 1, 0);
    std::vector<std::size_t> nameStop(n + 1, n);
    std::array<int, STATES> next{}, here{};  // at the end of the text a tag has no more attributes
    for (std::size_t pos = n; pos-- > 0;) {
        const char c = s[pos];
        const bool ws = space(c);
        nameStop[pos] = ws || c == '/' || c == '>' ? pos : nameStop[pos + 1];
        here[DOUBLE_QUOTED] = c == '"' ? next[AFTER_QUOTED] : next[DOUBLE_QUOTED];
        here[SINGLE_QUOTED] = c == '\'' ? next[AFTER_QUOTED] : next[SINGLE_QUOTED];
        here[UNQUOTED] = ws ? next[BEFORE_NAME] : c == '>' ? 0 : next[UNQUOTED];
        here[BEFORE_VALUE] = ws          ? next[BEFORE_VALUE]
                             : c == '"'  ? next[DOUBLE_QUOTED]
                             : c == '\'' ? next[SINGLE_QUOTED]
                             : c == '>'  ? 0
                                         : here[UNQUOTED];
        if (c == '/' || c == '>') {
            here[AFTER_NAME] = here[NAME] = c == '/' ? next[SELF_CLOSING] : 0;
        } else if (ws) {
            here[AFTER_NAME] = here[NAME] = next[AFTER_NAME];
        } else if (c == '=') {
            here[AFTER_NAME] = here[NAME] = next[BEFORE_VALUE];
        } else {
            here[NAME] = next[NAME];
            here[AFTER_NAME] = 1 + here[NAME];  // a new attribute begins
        }
        here[BEFORE_NAME] = ws ? next[BEFORE_NAME] : (c == '/' || c == '>') ? here[AFTER_NAME] : c == '=' ? 1 + next[NAME] : 1 + here[NAME];
        here[AFTER_QUOTED] = ws ? next[BEFORE_NAME] : c == '/' ? next[SELF_CLOSING] : c == '>' ? 0 : here[BEFORE_NAME];
        here[SELF_CLOSING] = c == '>' ? 0 : here[BEFORE_NAME];
        beforeName[pos] = here[BEFORE_NAME];
        selfClosing[pos] = here[SELF_CLOSING];
        next = here;
    }
    SourceCount count;
    for (std::size_t pos = 0; pos + 1 < n; ++pos) {
        if (s[pos] != '<') continue;
        std::size_t name = pos + 1;
        if (s[name] == '/') ++name;
        if (name >= n || !asciiLetter(s[name])) continue;
        if (name == pos + 1) ++count.startTags;
        const std::size_t stop = nameStop[name];
        int attributes = 0;
        if (stop < n && s[stop] != '>') attributes = s[stop] == '/' ? selfClosing[stop + 1] : beforeName[stop + 1];
        count.mostAttributes = std::max(count.mostAttributes, attributes);
    }
    return count;
}

// --- gumbo, on an allocation budget ----------------------------------------------------------------

// What gumbo allocates, each block on a list so that all of it can go at once, counted in all
// (freed blocks too) against the budget. Past the budget the parse is left by a long jump: gumbo is
// C, keeps all its state in these blocks and its own stack frames, and holds nothing else.
class ParseArena {
public:
    explicit ParseArena(std::size_t budget) : budget_(budget) {}
    ~ParseArena() {
        while (live_) release(live_ + 1);
    }
    ParseArena(const ParseArena&) = delete;
    ParseArena& operator=(const ParseArena&) = delete;

    GumboOptions options() {
        GumboOptions o = kGumboDefaultOptions;
        o.allocator = &ParseArena::allocate;
        o.deallocator = &ParseArena::deallocate;
        o.userdata = this;
        o.max_errors = 0;  // gumbo would copy its stack of open elements into every error
        return o;
    }
    // The parse, or null when it went past the budget (or memory ran out).
    GumboOutput* parse(const GumboOptions& options, std::string_view html) {
        std::jmp_buf escape;
        escape_ = &escape;
        if (setjmp(escape) != 0) return nullptr;
        return gumbo_parse_with_options(&options, html.data(), html.size());
    }

private:
    struct alignas(std::max_align_t) Block {
        Block* prev;
        Block* next;
    };

    static void* allocate(void* userdata, std::size_t size) {
        auto* arena = static_cast<ParseArena*>(userdata);
        arena->allocated_ += size;
        if (arena->allocated_ > arena->budget_) std::longjmp(*arena->escape_, 1);
        auto* block = static_cast<Block*>(std::malloc(sizeof(Block) + size));
        if (!block) std::longjmp(*arena->escape_, 1);
        block->prev = nullptr;
        block->next = arena->live_;
        if (arena->live_) arena->live_->prev = block;
        arena->live_ = block;
        return block + 1;
    }
    static void deallocate(void* userdata, void* p) {
        if (p) static_cast<ParseArena*>(userdata)->release(p);
    }
    void release(void* p) {
        Block* block = static_cast<Block*>(p) - 1;
        (block->prev ? block->prev->next : live_) = block->next;
        if (block->next) block->next->prev = block->prev;
        std::free(block);
    }

    std::size_t budget_;
    std::size_t allocated_ = 0;
    Block* live_ = nullptr;
    std::jmp_buf* escape_ = nullptr;
};

// --- gumbo's tree ------------------------------------------------------------------------------------

// The pieces litehtml makes of a text: one for each space and each CJK ideograph, one for each
// run of other characters.
long textPieces(const char* text) {
    long pieces = 0;
    bool inRun = false;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p;) {
        unsigned cp = *p;
        int length = 1;
        if (cp >= 0xE0 && cp < 0xF0 && p[1] && p[2]) {
            cp = ((cp & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
            length = 3;
        }
        const bool alone = space(static_cast<char>(*p)) || (cp >= 0x4E00 && cp <= 0x9FCC);
        if (alone) {
            ++pieces;
            inRun = false;
        } else if (!inRun) {
            ++pieces;
            inRun = true;
        }
        p += length;
    }
    return pieces;
}

std::vector<std::string> splitClasses(const char* value) {
    std::vector<std::string> out;
    std::string_view v = value ? value : "";
    std::size_t i = 0;
    while (i < v.size()) {
        while (i < v.size() && space(v[i])) ++i;
        std::size_t j = i;
        while (j < v.size() && !space(v[j])) ++j;
        if (j > i) out.push_back(lowerCase(v.substr(i, j - i)));
        i = j;
    }
    return out;
}

// A number attribute as litehtml reads one (atoi), saturated instead of overflowing.
long attributeNumber(const char* value, long fallback) {
    if (!value) return fallback;
    const char* p = value;
    while (space(*p)) ++p;
    bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    if (*p < '0' || *p > '9') return fallback;
    long n = 0;
    for (; *p >= '0' && *p <= '9'; ++p) n = std::min(n * 10 + (*p - '0'), 1'000'000'000L);
    return negative ? -n : n;
}

std::string escaped(std::string_view text, bool attribute) {
    std::string out;
    for (char c : text) {
        if (c == '&') {
            out += "&amp;";
        } else if (c == '"' && attribute) {
            out += "&quot;";
        } else if (c == '<' && !attribute) {
            out += "&lt;";
        } else if (c == '>' && !attribute) {
            out += "&gt;";
        } else {
            out += c;
        }
    }
    return out;
}

// An attribute's value as HTML writes it, in double quotes.
std::string quoted(std::string_view value) {
    std::string out(1, '"');
    out += escaped(value, true);
    out += '"';
    return out;
}

// Attributes that litehtml reads as lengths or as list numbers.
bool lengthAttribute(const char* name) {
    static const char* const names[] = {"width", "height", "border", "cellspacing", "cellpadding", "hspace", "vspace", "start", "value"};
    return std::any_of(std::begin(names), std::end(names), [&](const char* n) { return std::strcmp(n, name) == 0; });
}

std::string tagName(const GumboElement& e) {
    if (e.tag != GUMBO_TAG_UNKNOWN) return gumbo_normalized_tagname(e.tag);
    GumboStringPiece piece = e.original_tag;
    gumbo_tag_from_original_text(&piece);
    return lowerCase(std::string_view(piece.data ? piece.data : "", piece.data ? piece.length : 0));
}

// Litehtml's tries to match `shape` on one element at `depth`: C(depth, descendants) for the
// ancestors its searching steps may try, times C(siblings, '~' steps).
double tries(int depth, int descendants, int siblings, int mostChildren) {
    auto choose = [](double n, int k) {
        double r = 1;
        for (int i = 0; i < k && r < 1e30; ++i) r = r * std::max(0.0, n - i) / (i + 1);
        return std::max(1.0, r);
    };
    return choose(depth, descendants) * choose(mostChildren, siblings);
}

// A change to the source: `length` bytes at `at` become `text`.
struct Edit {
    std::size_t at;
    std::size_t length;
    std::string text;
};

// What the walk over gumbo's tree found.
struct Walk {
    std::string problem;
    std::vector<PageSource::Element> elements;
    int mostChildren = 0;
    long styleSteps = 0;
    std::size_t styleBytes = 0;
    long tableCells = 0;
    std::vector<SelectorShape> selectors;  // of the page's style elements
    std::vector<Edit> edits;
};

// The source's bytes that `piece` covers, if it lies within the source.
bool within(std::string_view source, const GumboStringPiece& piece, std::size_t& at) {
    if (!piece.data || piece.length == 0 || piece.data < source.data() || piece.data + piece.length > source.data() + source.size())
        return false;
    at = static_cast<std::size_t>(piece.data - source.data());
    return true;
}

void walk(std::string_view source, const GumboNode* document, Walk& w) {
    struct Table {
        long rows = 0;
        long widest = 0;   // columns of its widest row
        long spanned = 0;  // columns taken by cells that span rows, which may widen later rows
    };
    std::map<const GumboNode*, Table> tables;
    std::unordered_set<std::size_t> edited;
    auto edit = [&](std::size_t at, std::size_t length, std::string text) {
        if (edited.insert(at).second) w.edits.push_back({at, length, std::move(text)});
    };

    struct Visit {
        const GumboNode* node;
        int depth;  // of the node's parent element
    };
    std::vector<Visit> stack{{document, 0}};
    int count = 0;
    while (!stack.empty() && w.problem.empty()) {
        const auto [node, depth] = stack.back();
        stack.pop_back();
        const GumboVector* children = nullptr;
        switch (node->type) {
            case GUMBO_NODE_DOCUMENT: children = &node->v.document.children; break;
            case GUMBO_NODE_TEXT:
            case GUMBO_NODE_WHITESPACE: {
                const long pieces = textPieces(node->v.text.text);
                w.styleSteps += pieces * L::TEXT_STEPS + pieces * (depth + 1) / L::TEXT_LEVELS_PER_STEP;
                break;
            }
            case GUMBO_NODE_CDATA:
            case GUMBO_NODE_COMMENT: w.styleSteps += L::TEXT_STEPS; break;
            case GUMBO_NODE_ELEMENT:
            case GUMBO_NODE_TEMPLATE: {
                const GumboElement& e = node->v.element;
                const int level = depth + 1;
                if (++count > L::MAX_ELEMENTS) {
                    w.problem = "it has more than " + std::to_string(L::MAX_ELEMENTS) + " elements";
                    break;
                }
                if (level > L::MAX_DEPTH) {
                    w.problem = "it nests elements deeper than " + std::to_string(L::MAX_DEPTH) + " levels";
                    break;
                }
                w.styleSteps += L::ELEMENT_STEPS + level;
                PageSource::Element element;
                element.tag = tagName(e);
                element.depth = level;
                int elementChildren = 0;
                for (unsigned i = 0; i < e.children.length; ++i) {
                    const auto type = static_cast<const GumboNode*>(e.children.data[i])->type;
                    elementChildren += type == GUMBO_NODE_ELEMENT || type == GUMBO_NODE_TEMPLATE;
                }
                w.mostChildren = std::max(w.mostChildren, elementChildren);
                for (unsigned i = 0; i < e.attributes.length; ++i) {
                    const auto* a = static_cast<const GumboAttribute*>(e.attributes.data[i]);
                    const bool style = std::strcmp(a->name, "style") == 0;
                    if (std::strcmp(a->name, "class") == 0) element.classes = splitClasses(a->value);
                    if (style) w.styleBytes += std::strlen(a->value);
                    std::size_t at = 0;
                    if ((style || lengthAttribute(a->name)) && within(source, a->original_value, at)) {
                        std::string clamped = CssText::clampNumbers(a->value, L::MAX_CSS_NUMBER);
                        if (clamped != a->value) edit(at, a->original_value.length, quoted(clamped));
                    }
                }
                if (element.tag == "style") {
                    for (unsigned i = 0; i < e.children.length; ++i) {
                        const auto* t = static_cast<const GumboNode*>(e.children.data[i]);
                        if (t->type != GUMBO_NODE_TEXT && t->type != GUMBO_NODE_WHITESPACE) continue;
                        const char* css = t->v.text.text;
                        w.styleBytes += std::strlen(css);
                        auto shapes = CssText::selectors(css);
                        w.selectors.insert(w.selectors.end(), shapes.begin(), shapes.end());
                        std::size_t at = 0;
                        if (!within(source, t->v.text.original_text, at)) continue;
                        const std::string_view raw(t->v.text.original_text.data, t->v.text.original_text.length);
                        // An HTML style element's text is raw; inside SVG or MathML it is markup,
                        // whose character references gumbo has already decoded.
                        if (e.tag_namespace == GUMBO_NAMESPACE_HTML) {
                            std::string clamped = CssText::clampNumbers(raw, L::MAX_CSS_NUMBER);
                            if (clamped != raw) edit(at, raw.size(), std::move(clamped));
                        } else {
                            std::string clamped = CssText::clampNumbers(css, L::MAX_CSS_NUMBER);
                            if (clamped != css) edit(at, raw.size(), escaped(clamped, false));
                        }
                    }
                }
                if (element.tag == "tr" && node->parent && node->parent->type == GUMBO_NODE_ELEMENT) {
                    const GumboNode* table = node->parent;
                    if (table->v.element.tag != GUMBO_TAG_TABLE && table->parent && table->parent->type == GUMBO_NODE_ELEMENT)
                        table = table->parent;
                    if (table->v.element.tag == GUMBO_TAG_TABLE) {
                        Table& t = tables[table];
                        long columns = 0;
                        for (unsigned i = 0; i < e.children.length; ++i) {
                            const auto* cell = static_cast<const GumboNode*>(e.children.data[i]);
                            if (cell->type != GUMBO_NODE_ELEMENT) continue;
                            if (cell->v.element.tag != GUMBO_TAG_TD && cell->v.element.tag != GUMBO_TAG_TH) continue;
                            const GumboVector* attrs = &cell->v.element.attributes;
                            const GumboAttribute* colspan = gumbo_get_attribute(attrs, "colspan");
                            const GumboAttribute* rowspan = gumbo_get_attribute(attrs, "rowspan");
                            const long span = std::max(1L, attributeNumber(colspan ? colspan->value : nullptr, 1));
                            columns = std::min(columns + span, 1'000'000'000L);
                            if (attributeNumber(rowspan ? rowspan->value : nullptr, 1) != 1)
                                t.spanned = std::min(t.spanned + span, 1'000'000'000L);
                        }
                        ++t.rows;
                        t.widest = std::max(t.widest, columns);
                    }
                }
                w.elements.push_back(std::move(element));
                children = &e.children;
                break;
            }
        }
        if (!children) continue;
        for (unsigned i = children->length; i-- > 0;) {
            stack.push_back({static_cast<const GumboNode*>(children->data[i]), node->type == GUMBO_NODE_DOCUMENT ? 0 : depth + 1});
        }
    }
    for (const auto& [table, t] : tables) w.tableCells = std::min(w.tableCells + t.rows * (t.widest + t.spanned), 1'000'000'000'000L);
}

std::string applied(std::string_view source, std::vector<Edit>& edits) {
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.at < b.at; });
    std::string out;
    out.reserve(source.size());
    std::size_t from = 0;
    for (const Edit& e : edits) {
        if (e.at < from) continue;
        out.append(source.substr(from, e.at - from));
        out += e.text;
        from = e.at + e.length;
    }
    out.append(source.substr(from));
    return out;
}

std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", v);
    return buf;
}

}  // namespace

Result<PageSource> PageSource::prepare(std::string_view html, const std::vector<SelectorShape>& master) {
    if (html.size() > L::MAX_SOURCE_BYTES)
        return R::failure("it is " + std::to_string(html.size()) + " bytes long, more than " + std::to_string(L::MAX_SOURCE_BYTES));
    const SourceCount count = countSource(html);
    if (count.startTags > L::MAX_ELEMENTS) return R::failure("it has more than " + std::to_string(L::MAX_ELEMENTS) + " start tags");
    if (count.mostAttributes > L::MAX_ATTRIBUTES)
        return R::failure("a tag of it has more than " + std::to_string(L::MAX_ATTRIBUTES) + " attributes");

    ParseArena arena(L::MAX_PARSE_BYTES);
    const GumboOptions options = arena.options();
    GumboOutput* output = arena.parse(options, html);
    if (!output) return R::failure("parsing it takes more than " + std::to_string(L::MAX_PARSE_BYTES) + " bytes");
    Walk w;
    walk(html, output->document, w);
    gumbo_destroy_output(&options, output);
    if (!w.problem.empty()) return R::failure(w.problem);
    if (w.styleBytes > L::MAX_STYLE_BYTES)
        return R::failure("its CSS is " + std::to_string(w.styleBytes) + " bytes, more than " + std::to_string(L::MAX_STYLE_BYTES));
    if (w.tableCells > L::MAX_TABLE_CELLS)
        return R::failure("its tables have " + std::to_string(w.tableCells) + " cells, more than " + std::to_string(L::MAX_TABLE_CELLS));

    PageSource page;
    page.elements_ = std::move(w.elements);
    for (int i = 0; i < static_cast<int>(page.elements_.size()); ++i) page.byTag_[page.elements_[i].tag].push_back(i);
    page.mostChildren_ = w.mostChildren;
    page.boxes_.assign(page.elements_.size(), 0);
    page.styleSteps_ = w.styleSteps + page.boxSteps(master, page.boxes_) + page.boxSteps(w.selectors, page.boxes_);
    if (page.styleSteps_ > L::MAX_STYLE_STEPS)
        return R::failure("styling it takes " + std::to_string(page.styleSteps_) + " steps, more than " +
                          std::to_string(L::MAX_STYLE_STEPS));
    page.styleBytes_ = w.styleBytes;
    page.selectorTries_ = page.selectorTries(master, false) + page.selectorTries(w.selectors, true);
    if (page.selectorTries_ > L::MAX_SELECTOR_TRIES)
        return R::failure("matching its selectors takes up to " + number(page.selectorTries_) + " tries, more than " +
                          number(L::MAX_SELECTOR_TRIES));
    page.text_ = applied(html, w.edits);
    return page;
}

// Calls `f` with the index of every element that the selector's last part may match (by its tag and
// first class: more than match, never fewer).
template <typename F>
void PageSource::eachCandidate(const SelectorShape& s, F f) const {
    const std::string wanted = lowerCase(s.firstClass);
    auto one = [&](int i) {
        const std::vector<std::string>& classes = elements_[i].classes;
        if (wanted.empty() || std::find(classes.begin(), classes.end(), wanted) != classes.end()) f(i);
    };
    if (s.tag.empty()) {
        for (int i = 0; i < static_cast<int>(elements_.size()); ++i) one(i);
    } else if (auto it = byTag_.find(s.tag); it != byTag_.end()) {
        for (int i : it->second) one(i);
    }
}

double PageSource::selectorTries(const std::vector<SelectorShape>& selectors, bool ownTries) const {
    double total = 0;
    for (const SelectorShape& s : selectors) {
        // Every element is tried once (the default stylesheet's tries are part of an element's
        // styling steps); those its last part matches go on to search as its steps say.
        if (ownTries) total += static_cast<double>(elements_.size());
        eachCandidate(s, [&](int i) { total += tries(elements_[i].depth, s.descendants, s.siblings, mostChildren_) - 1; });
        if (total > L::MAX_SELECTOR_TRIES) break;
    }
    return total;
}

long PageSource::boxSteps(const std::vector<SelectorShape>& selectors, std::vector<unsigned>& boxes) const {
    long steps = 0;
    for (const SelectorShape& s : selectors) {
        if (!s.boxes) continue;
        eachCandidate(s, [&](int i) {
            // A box of its own, one level below the element.
            for (unsigned box : {SelectorShape::BEFORE, SelectorShape::AFTER}) {
                if (!(s.boxes & box) || (boxes[i] & box)) continue;
                boxes[i] |= box;
                steps += L::ELEMENT_STEPS + elements_[i].depth + 1;
            }
        });
    }
    return steps;
}

std::string PageSource::admitStylesheet(std::string_view css) {
    if (styleBytes_ + css.size() > L::MAX_STYLE_BYTES) return {};
    const std::vector<SelectorShape> selectors = CssText::selectors(css);
    const double more = selectorTries(selectors, true);
    if (selectorTries_ + more > L::MAX_SELECTOR_TRIES) return {};
    std::vector<unsigned> boxes = boxes_;
    const long steps = boxSteps(selectors, boxes);
    if (styleSteps_ + steps > L::MAX_STYLE_STEPS) return {};
    styleBytes_ += css.size();
    selectorTries_ += more;
    styleSteps_ += steps;
    boxes_ = std::move(boxes);
    return CssText::clampNumbers(css, L::MAX_CSS_NUMBER);
}

std::string PageSource::layoutProblem(const litehtml::element& root) {
    struct Visit {
        const litehtml::element* e;
        int tables;
    };
    std::vector<Visit> stack{{&root, 0}};
    double boxes = 0;
    int deepest = 0;
    while (!stack.empty()) {
        const auto [e, around] = stack.back();
        stack.pop_back();
        boxes += std::pow(L::TABLE_FACTOR, around);
        if (boxes > L::MAX_LAYOUT_BOXES)
            return "laying it out takes more than " + number(L::MAX_LAYOUT_BOXES) + " boxes (tables " + std::to_string(deepest) + " deep)";
        const litehtml::style_display d = e->get_display();
        const int tables = around + (d == litehtml::display_table || d == litehtml::display_inline_table);
        deepest = std::max(deepest, tables);
        // The tree owns its children; get_child hands out a copy of the owner's pointer.
        for (int i = static_cast<int>(e->get_children_count()); i-- > 0;)
            if (const litehtml::element* child = e->get_child(i).get()) stack.push_back({child, tables});
    }
    return {};
}

}  // namespace pelmo
