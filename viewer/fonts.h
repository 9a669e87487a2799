// SPDX-License-Identifier: GPL-3.0-or-later
// The font families the window's text and the About panel's title are asked
// for, in order of preference, each list ending with a null pointer. Debian
// has no alias for the MS fonts, so the proportional IPA P fonts are named
// before glyph fallback could pick a fixed-width face; Noto CJK last. The
// package's dependencies name the packages that hold them.
#pragma once

namespace quillamet {

inline constexpr const char *WindowFontFamilies[] = {"ＭＳ Ｐゴシック", "MS PGothic", "IPAPGothic", "Noto Sans CJK JP",
                                                     nullptr};
inline constexpr const char *TitleFontFamilies[] = {"ＭＳ Ｐ明朝", "MS PMincho", "IPAPMincho", "Noto Serif CJK JP",
                                                    nullptr};

}  // namespace quillamet
