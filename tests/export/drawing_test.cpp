// The vector drawing of a chart against the renderer's picture of it, dot
// for dot, over every construct, four line widths, both orientations.
#include <gtest/gtest.h>
#include "export/drawing.h"
#include "export/vector.h"
#include "export_fixture.h"

namespace {

using namespace export_test;

struct Shape {
    int16_t line_width;
    int16_t sideways;
};
constexpr Shape shapes[] = {{1, 0}, {2, 0}, {5, 0}, {16, 0}, {1, 1}, {2, 1}, {5, 1}, {16, 1}};

std::string name_of(const Shape& s) {
    return "line width " + std::to_string(s.line_width) + (s.sideways ? ", sideways" : ", normal");
}

Picture drawn(const ChartDrawing& d, bool pixel_font) {
    Picture p;
    p.width = d.width;
    p.height = d.height;
    EXPECT_TRUE(dot_picture(d, pixel_font, p.pixels));
    return p;
}

// The drawing of every construct in every shape against the renderer's
// picture: every dot the same, but for the text cells where the drawing's
// text is not the pixel font.
void compare_with_the_renderer(bool pixel_font) {
    std::string dir = make_temp_dir();
    for (const Shape& s : shapes) {
        SCOPED_TRACE(name_of(s));
        start_with(s.line_width, s.sideways);
        ASSERT_TRUE(build_design(dir, every_construct));
        Picture want = rendered_chart();
        ChartDrawing d;
        trace_chart(d);
        Picture got = drawn(d, pixel_font);
        EXPECT_EQ(differences(want, got, d, !pixel_font), "");
        platform_shutdown();
    }
}

TEST(ExportDrawing, PixelFontDrawingIsTheRenderersPicture) {
    compare_with_the_renderer(true);
}

TEST(ExportDrawing, TextDrawingDiffersFromTheRendererOnlyInTextCells) {
    compare_with_the_renderer(false);
}

}  // namespace
