#include <gtest/gtest.h>

#include <string>

#include "platform/core/LateLibrary.h"

namespace pelmo {
namespace {

// What a late library says when it cannot serve: the loader's own words for a missing file, the
// first function it lacks otherwise; a library that has them finds them all.
TEST(LateLibrary, FindsItsFunctionsOrSaysWhatWasMissing) {
    LateLibrary missing("libpelmo-no-such-library.so.9");
    int (*f)(int) = nullptr;
    EXPECT_FALSE(missing.opened());
    EXPECT_FALSE(missing.find("abs", f));
    EXPECT_NE(missing.why().find("libpelmo-no-such-library.so.9"), std::string::npos) << missing.why();

    LateLibrary libm("libm.so.6");
    ASSERT_TRUE(libm.opened()) << libm.why();
    double (*cosine)(double) = nullptr;
    EXPECT_TRUE(libm.find("cos", cosine));
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0), 1);
    EXPECT_TRUE(libm.why().empty());
    EXPECT_FALSE(libm.find("pelmo_no_such_function", f));
    EXPECT_FALSE(libm.find("pelmo_nor_this_one", f));
    EXPECT_EQ(libm.why(), "libm.so.6 has no pelmo_no_such_function") << "the first one missing is named";
}

}  // namespace
}  // namespace pelmo
