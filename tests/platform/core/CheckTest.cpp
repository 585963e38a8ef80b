/*
 * Pins down how errors surface: a failed check or a null pointer given to require ends the
 * process, so those run as death tests. A failed Result is instead handed back from half through
 * quarterText to the caller.
 */
#include "platform/core/Check.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/Result.h"

namespace pelmo {
namespace {

struct Widget {};

TEST(Check, AFailedCheckStopsWithTheFileLineAndMessage) {
    const int count = 3;
    // The pattern accepts any line number, so edits above don't break it.
    EXPECT_DEATH(PELMO_CHECK(count < 2, "count " + std::to_string(count) + " is too big"), "CheckTest\\.cpp:[0-9]+: count 3 is too big");
    PELMO_CHECK(count == 3, "never built");  // a holding check goes on
}

TEST(Check, RequireNamesTheTypeItWanted) {
    EXPECT_EQ(typeName<Widget>(), "pelmo::(anonymous namespace)::Widget");
    EXPECT_EQ(typeName<int>(), "int");
    Widget w;
    EXPECT_EQ(&require(&w, "the widget"), &w);
    Widget* none = nullptr;
    EXPECT_DEATH(require(none, "the widget"), "CheckTest\\.cpp:[0-9]+: the widget: no pelmo::\\(anonymous namespace\\)::Widget");
}

Result<int> half(int n) {
    // An odd negative n leaves remainder -1, which also counts as true and fails.
    if (n % 2) return Result<int>::failure(std::to_string(n) + " is odd");
    return n / 2;
}

// Each step passes a failure on as its own, whatever the value type; a success goes on.
Result<std::string> quarterText(int n) {
    auto h = half(n);
    PELMO_RETURN_IF_FAILED(h);
    // For 6 the first half gives 3, so this second call fails with "3 is odd"; 8 gives 4, passes,
    // and ends as "2".
    PELMO_RETURN_IF_FAILED(half(h.value()));
    return std::to_string(h.value() / 2);
}

TEST(Check, ReturnIfFailedPassesTheFailureOn) {
    struct Case {
        int n;
        bool ok;
        std::string text;
    };
    const Case cases[] = {{8, true, "2"}, {3, false, "3 is odd"}, {6, false, "3 is odd"}};
    for (const Case& c : cases) {
        auto r = quarterText(c.n);
        ASSERT_EQ(r.ok(), c.ok) << c.n;
        EXPECT_EQ(c.ok ? r.value() : r.error(), c.text) << c.n;
    }
}

}  // namespace
}  // namespace pelmo
