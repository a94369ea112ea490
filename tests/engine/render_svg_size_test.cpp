// An SVG's natural size: its viewBox's width and height, read as a C++ stream reads floats, or
// its width/height attributes when the viewBox gives no size above zero.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "engine/render/SpriteRef.h"
#include "support/scratch_dir.h"

namespace {

TEST(SvgSize, TheViewBoxGivesTheSizeElseWidthAndHeight) {
    struct Case {
        const char* attributes;
        std::optional<eng::Vec2> want;
    };
    // The fallback width/height is 7 x 9 wherever it is given.
    const Case cases[] = {
        {R"(viewBox="0 0 40 20")", eng::Vec2{40, 20}},
        {R"(viewBox="0,0,40,20")", eng::Vec2{40, 20}},
        {R"(viewBox=" -1 -2  40.5	20 ")", eng::Vec2{40.5f, 20}},
        {R"(viewBox="0 0 1e1 +2E1")", eng::Vec2{10, 20}},
        {R"(viewBox="0 0 .5 5.")", eng::Vec2{0.5f, 5}},
        {R"(viewBox="0 0 10 10px")", eng::Vec2{10, 10}},    // a stream stops at the unit
        {R"(viewBox="0 0 3 4 5")", eng::Vec2{3, 4}},        // past four numbers is not read
        {R"(viewBox="0 0 1..2 3")", eng::Vec2{1, 0.2f}},    // "1." then ".2"
        {R"(viewBox="0 0 3.4028235e38 4")", eng::Vec2{3.4028235e38f, 4}},
        {R"(viewBox="0 0 10px 10" width="7" height="9")", eng::Vec2{7, 9}},
        {R"(viewBox="0 0 0x10 8" width="7" height="9")", eng::Vec2{7, 9}},
        {R"(viewBox="0 0 inf 8" width="7" height="9")", eng::Vec2{7, 9}},
        {R"(viewBox="0 0 nan 8" width="7" height="9")", eng::Vec2{7, 9}},
        {R"(viewBox="0 0 1e39 8" width="7" height="9")", eng::Vec2{7, 9}},  // beyond a float
        {R"(viewBox="0 0 1e 8" width="7" height="9")", eng::Vec2{7, 9}},
        {R"(viewBox="0 0 . 8" width="7" height="9")", eng::Vec2{7, 9}},
        {R"(viewBox="0 0 ++3 8" width="7" height="9")", eng::Vec2{7, 9}},
        {R"(viewBox="0 0 3-4 8" width="7" height="9")", eng::Vec2{7, 9}},
        {R"(viewBox="0 0 -4 8" width="7" height="9")", eng::Vec2{7, 9}},
        {R"(viewBox="0 0 0 8" width="7" height="9")", eng::Vec2{7, 9}},
        {R"(viewBox="0 0 1e-50 8" width="7" height="9")", eng::Vec2{7, 9}},  // reads as 0
        {R"(viewBox="0 0 10" width="7px" height="9")", eng::Vec2{7, 9}},
        {R"(viewBox="0 0 10")", std::nullopt},
        {R"(viewBox="0 0 abc 4")", std::nullopt},
    };
    const testsupport::ScratchDir scratch("ds_svg_size");
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        // A new file each time: the size of a path is remembered while the file is unchanged.
        const std::string path = (scratch.path() / ("s" + std::to_string(n++) + ".svg")).string();
        std::ofstream(path) << "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
                            << c.attributes << "><rect width=\"1\" height=\"1\"/></svg>\n";
        std::string error;
        const eng::SpriteRef ref = eng::SpriteRef::fromFile(path, &error);
        if (!c.want) {
            EXPECT_TRUE(ref.empty());
            EXPECT_NE(error.find("has no usable viewBox or width/height"), std::string::npos) << error;
            continue;
        }
        ASSERT_FALSE(ref.empty()) << error;
        EXPECT_EQ(ref.naturalSize, *c.want);
    }
}

TEST(SvgSize, AFileWithoutAnSvgElementOrThatCannotBeReadIsRefused) {
    const testsupport::ScratchDir scratch("ds_svg_size_bad");
    const std::string path = (scratch.path() / "not.svg").string();
    std::ofstream(path) << "<html><body>no image here</body></html>\n";
    std::string error;
    EXPECT_TRUE(eng::SpriteRef::fromFile(path, &error).empty());
    EXPECT_NE(error.find("is not an SVG image"), std::string::npos) << error;
    error.clear();
    EXPECT_TRUE(eng::SpriteRef::fromFile((scratch.path() / "missing.svg").string(), &error).empty());
    EXPECT_FALSE(error.empty());
}

}  // namespace
