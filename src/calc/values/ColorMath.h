#pragma once
// Colour arithmetic of the language, shared by the tree evaluation and the compiled forms.
// A colour is packed as 0x00BBGGRR: red in bits 0-7, green in 8-15, blue in 16-23.
//
// Every function is total: a value that is not a number or lies far outside the range gives a
// defined channel (see each function), never an undefined conversion.

#include <cstdint>

// The named colours.
inline constexpr int32_t kColorWhite = 0xFFFFFF;
inline constexpr int32_t kColorBlack = 0x000000;
inline constexpr int32_t kColorRed = 0x0000FF;
inline constexpr int32_t kColorGreen = 0x00FF00;
inline constexpr int32_t kColorBlue = 0xFF0000;
inline constexpr int32_t kColorYellow = 0x00FFFF;
inline constexpr int32_t kColorCyan = 0xFFFF00;
inline constexpr int32_t kColorMagenta = 0xFF00FF;

// The channels of a packed colour (the top byte is ignored).
inline int32_t RedOf(int32_t color) { return color & 0xFF; }
inline int32_t GreenOf(int32_t color) { return (color >> 8) & 0xFF; }
inline int32_t BlueOf(int32_t color) { return (color >> 16) & 0xFF; }
// Packs three channels, each taken modulo 256.
inline int32_t PackColor(int32_t red, int32_t green, int32_t blue)
{
    return (red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16);
}

// A unit value 0..1 as a channel: 0 below 0 (and for not-a-number), 255 from 1 on, otherwise
// trunc(x * 256), so 0.5 gives 128.
int32_t UnitToByte(double x);
// A channel value 0..255: 0 below 0 (and for not-a-number), 255 above 255, otherwise trunc(x).
int32_t ClampColorByte(double x);
// A channel value as a unit value: x / 256, then 0 below 0 (and for not-a-number) and 1 from 1
// on.
double ByteToUnit(double x);

// Hue, saturation and lightness in 0..1 as a colour.
int32_t HslToRgb(double hue, double saturation, double lightness);
// The colours of rgb (unit channels, UnitToByte), rgb255 (channel values, ClampColorByte) and
// hsl255 (components 0..255, ByteToUnit, then HslToRgb).
int32_t RgbUnitsToColor(double red, double green, double blue);
int32_t Rgb255ToColor(double red, double green, double blue);
int32_t Hsl255ToRgb(double hue, double saturation, double lightness);
// A colour's hue, saturation and lightness in 0..1.
void RgbToHsl(int32_t color, double& hue, double& saturation, double& lightness);

// The mixes of two colours; weight is the weight of first (1 gives first, 0 gives second).
// Each channel keeps the low 8 bits of its truncated result, so weights outside the range wrap
// around; a channel that is not a number gives 0.
// Root of the weighted mean of the squares, per channel.
int32_t MixColors(int32_t first, int32_t second, double weight);
// The weighted mean, per channel.
int32_t MixColorsLinear(int32_t first, int32_t second, double weight);
// first pushed away from second towards the end of each channel's range: weight 0 gives
// first, 0.5 the outer colour.
int32_t OutColor(int32_t first, int32_t second, double weight);

// 0 for the channel values 0 and 255, otherwise 8 minus the number of trailing zero bits (of
// the low 8 bits of channel).
int32_t GetChannelComplexity(int32_t channel);
// The largest complexity of the three channels.
int32_t GetColorComplexity(int32_t color);

// What the get functions of the language take out of a colour, in the order of their codes.
enum class EColorComponent : int32_t {
    red,
    green,
    blue,  // the channel / 255.0
    hue,
    saturation,
    lightness,  // the HSL components 0..1
    red255,
    green255,
    blue255,  // the channel byte
    hue255,
    saturation255,
    lightness255,  // the HSL components x 255, rounded
    packed,        // the packed value as an unsigned number
    complexity     // GetColorComplexity
};
double GetColorComponent(EColorComponent component, int32_t color);
