// The pictures linked into the executable, each a complete file image (see demo/CMakeLists.txt).
#pragma once

#include <cstdint>

extern "C" {
extern const unsigned char asset_background_jpg[];
extern const uint64_t asset_background_jpg_size;
extern const unsigned char asset_snowflake_bmp[];
extern const uint64_t asset_snowflake_bmp_size;
extern const unsigned char asset_figure0_png[];
extern const unsigned char asset_figure1_png[];
extern const unsigned char asset_figure2_png[];
extern const unsigned char asset_figure3_png[];
extern const unsigned char asset_figure4_png[];
extern const unsigned char asset_figure5_png[];
extern const unsigned char asset_figure6_png[];
extern const unsigned char asset_figure7_png[];
}

namespace demo {

// The figure frames in their order.
inline const unsigned char* const figure_pictures[8] = {
    asset_figure0_png, asset_figure1_png, asset_figure2_png, asset_figure3_png,
    asset_figure4_png, asset_figure5_png, asset_figure6_png, asset_figure7_png,
};

}  // namespace demo
