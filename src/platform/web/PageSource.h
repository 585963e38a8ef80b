#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/Result.h"
#include "platform/web/CssText.h"

namespace litehtml {
class element;
}

namespace pelmo {

// A page's HTML as litehtml may read it: checked against PageLimits (in the source first, then in
// gumbo's tree, which is walked without recursion) and with the numbers of its CSS clamped, inline
// and in its style elements. It keeps what it learnt of the page's elements, so that stylesheets
// the page links are held to what is left of the page's budgets when they come.
class PageSource {
public:
    // `master` is the default stylesheet's selectors, which are matched on every page too. Fails
    // with what in the page is out of bounds.
    static Result<PageSource> prepare(std::string_view html, const std::vector<SelectorShape>& master);
    // Why litehtml's built tree would take too long to lay out (tables in tables, whether the HTML
    // or the CSS made them); empty when it would not.
    static std::string layoutProblem(const litehtml::element& root);

    // The HTML to give litehtml.
    const std::string& text() const { return text_; }
    // A linked or imported stylesheet's text, its numbers clamped; empty (so not applied) when it
    // would take the page past its budget of style bytes or selector tries.
    std::string admitStylesheet(std::string_view css);
    // What the page takes of its budgets so far.
    long styleSteps() const { return styleSteps_; }
    double selectorTries() const { return selectorTries_; }
    std::size_t styleBytes() const { return styleBytes_; }

    struct Element {
        std::string tag;  // lower case
        std::vector<std::string> classes;
        int depth = 0;  // the root element is at 1
    };

private:
    template <typename F>
    void eachCandidate(const SelectorShape& s, F f) const;
    double selectorTries(const std::vector<SelectorShape>& selectors, bool ownTries) const;
    // The styling steps of the ::before and ::after boxes `selectors` give elements whose `boxes`
    // (one for each element, SelectorShape's bits) lack them; those are added to `boxes`.
    long boxSteps(const std::vector<SelectorShape>& selectors, std::vector<unsigned>& boxes) const;

    std::string text_;
    std::vector<Element> elements_;
    std::vector<unsigned> boxes_;                              // the ::before and ::after boxes each element has
    std::unordered_map<std::string, std::vector<int>> byTag_;  // indices into elements_
    int mostChildren_ = 0;                                     // of any element, which bounds a '~' step's search
    long styleSteps_ = 0;
    std::size_t styleBytes_ = 0;
    double selectorTries_ = 0;
};

}  // namespace pelmo
