/*
 * Builds packed colours from unit, byte-range and HSL numbers, takes them apart again, mixes them
 * and rates their complexity. Numbers become channels through UnitToByte or ClampColorByte, which
 * settle NaN and out-of-range values before the cast to integer, and PackColor joins the channels.
 * The three mixes instead run one rule per channel through MixChannels and let LowByteOfTruncated
 * wrap the result. No function keeps state, so they can be called in any order.
 */
#include "calc/values/ColorMath.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {
// The low 8 bits of trunc(x), as two's complement integer arithmetic would keep them, for any
// finite x; 0 for a value that is not finite.
int32_t LowByteOfTruncated(double x)
{
    if (!std::isfinite(x))
        return 0;
    // Casting an out-of-range double to int32_t is undefined, so the value is reduced first. fmod
    // keeps the sign of its dividend, hence the correction below: -1.5 truncates to -1 and becomes
    // 255, while 300.5 becomes 44.
    double low = std::fmod(std::trunc(x), 256.0);
    if (low < 0)
        low += 256.0;
    return static_cast<int32_t>(low);
}

// Applies a per-channel rule to the three channels of two colours.
template <class Rule>
int32_t MixChannels(int32_t first, int32_t second, Rule rule)
{
    return PackColor(rule(RedOf(first), RedOf(second)), rule(GreenOf(first), GreenOf(second)),
                     rule(BlueOf(first), BlueOf(second)));
}

double HueChannel(double p, double q, double t)
{
    // A hue in 0..1 shifted by a third stays within -1/3..4/3, so one turn either way is enough.
    if (t < 0)
        t += 1;
    if (t > 1)
        t -= 1;
    // The channel rises from p to q over the first sixth, holds q up to one half and is back at p
    // by two thirds: with p = 0 and q = 1, t = 1/12 gives 0.5.
    if (t < 1.0 / 6)
        return p + (q - p) * 6 * t;
    if (t < 0.5)
        return q;
    if (t < 2.0 / 3)
        return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}
}  // namespace

int32_t UnitToByte(double x)
{
    // Written as a negation so that NaN, which fails the comparison, takes this branch too.
    if (!(x >= 0))
        return 0;
    if (x * 256 >= 256)
        return 255;
    return static_cast<int32_t>(x * 256);
}

int32_t ClampColorByte(double x)
{
    if (!(x >= 0))
        return 0;
    if (x > 255)
        return 255;
    return static_cast<int32_t>(x);
}

double ByteToUnit(double x)
{
    // The factor is 1/256, the inverse of UnitToByte's: 255 becomes 0.99609375, which UnitToByte
    // turns back into 255.
    const double unit = x * 0.00390625;
    if (!(unit >= 0))
        return 0;
    return unit >= 1 ? 1 : unit;
}

int32_t HslToRgb(double hue, double saturation, double lightness)
{
    if (saturation == 0) {
        const int32_t grey = UnitToByte(lightness);
        return PackColor(grey, grey, grey);
    }
    // q and p are the highest and lowest channel, with lightness as their mean. Hue 0, saturation
    // 1 and lightness 0.5 give q = 1 and p = 0, so pure red.
    const double q = lightness < 0.5 ? lightness * (1 + saturation)
                                     : lightness + saturation - lightness * saturation;
    const double p = 2 * lightness - q;
    return PackColor(UnitToByte(HueChannel(p, q, hue + 1.0 / 3)), UnitToByte(HueChannel(p, q, hue)),
                     UnitToByte(HueChannel(p, q, hue - 1.0 / 3)));
}

void RgbToHsl(int32_t color, double& hue, double& saturation, double& lightness)
{
    const double r = RedOf(color) / 255.0;
    const double g = GreenOf(color) / 255.0;
    const double b = BlueOf(color) / 255.0;
    const double high = std::max({r, g, b});
    const double low = std::min({r, g, b});
    const double delta = high - low;
    lightness = (high + low) / 2;
    // A grey has no hue, and delta would be a zero divisor below.
    if (high == low) {
        saturation = 0;
        hue = 0;
        return;
    }
    saturation = lightness > 0.5 ? delta / (2 - high - low) : delta / (high + low);
    // Red must lead strictly. Yellow, with red and green tied, takes the second branch and gets
    // (-1 + 2) / 6 = 1/6.
    if (r > g && r > b) {
        const double k = (g - b) / delta;
        hue = g < b ? (k + 6) / 6 : k / 6;
    } else if (g > b) {
        hue = ((b - r) / delta + 2) / 6;
    } else {
        hue = ((r - g) / delta + 4) / 6;
    }
}

int32_t MixColors(int32_t first, int32_t second, double weight)
{
    return MixChannels(first, second, [weight](int32_t a, int32_t b) {
        // A weight outside 0..1 can make the sum negative; its root is NaN, which becomes 0.
        // Mixing 255 and 0 at 0.5 gives 180, against 128 in MixColorsLinear.
        return LowByteOfTruncated(std::sqrt((1 - weight) * b * b + weight * a * a) + 0.5);
    });
}

int32_t MixColorsLinear(int32_t first, int32_t second, double weight)
{
    return MixChannels(first, second, [weight](int32_t a, int32_t b) {
        return LowByteOfTruncated((1 - weight) * b + weight * a + 0.5);
    });
}

int32_t OutColor(int32_t first, int32_t second, double weight)
{
    const double t = 2 * weight;
    return MixChannels(first, second, [t](int32_t a, int32_t b) {
        // a > b >= 0 and a < b <= 255 keep both divisors positive.
        int32_t outer = a;
        // Integer division drops the fraction: a = 200, b = 100 gives 200 + 27 = 227, and a = 100,
        // b = 200 gives 100 - 64 = 36.
        if (b < a)
            outer = std::min(255, a + (255 - a) * (a - b) / a);
        else if (a < b)
            outer = std::max(0, a - (b - a) * a / (255 - a));
        return LowByteOfTruncated(a * (1 - t) + outer * t + 0.5);
    });
}

int32_t GetChannelComplexity(int32_t channel)
{
    const auto value = static_cast<uint32_t>(channel & 0xFF);
    // Zero must be caught before the count, since countr_zero(0) is 32 and would give -24. A
    // channel of 192 has six trailing zeros and gives 2.
    if (value == 0 || value == 255)
        return 0;
    return 8 - std::countr_zero(value);
}

int32_t GetColorComplexity(int32_t color)
{
    return std::max({GetChannelComplexity(RedOf(color)), GetChannelComplexity(GreenOf(color)),
                     GetChannelComplexity(BlueOf(color))});
}

int32_t RgbUnitsToColor(double red, double green, double blue)
{
    return PackColor(UnitToByte(red), UnitToByte(green), UnitToByte(blue));
}

int32_t Rgb255ToColor(double red, double green, double blue)
{
    return PackColor(ClampColorByte(red), ClampColorByte(green), ClampColorByte(blue));
}

int32_t Hsl255ToRgb(double hue, double saturation, double lightness)
{
    return HslToRgb(ByteToUnit(hue), ByteToUnit(saturation), ByteToUnit(lightness));
}

double GetColorComponent(EColorComponent component, int32_t color)
{
    double hue = 0, saturation = 0, lightness = 0;
    switch (component) {
    case EColorComponent::hue:
    case EColorComponent::saturation:
    case EColorComponent::lightness:
    case EColorComponent::hue255:
    case EColorComponent::saturation255:
    case EColorComponent::lightness255: RgbToHsl(color, hue, saturation, lightness); break;
    default: break;
    }
    switch (component) {
    case EColorComponent::red: return RedOf(color) / 255.0;
    case EColorComponent::green: return GreenOf(color) / 255.0;
    case EColorComponent::blue: return BlueOf(color) / 255.0;
    case EColorComponent::hue: return hue;
    case EColorComponent::saturation: return saturation;
    case EColorComponent::lightness: return lightness;
    case EColorComponent::red255: return RedOf(color);
    case EColorComponent::green255: return GreenOf(color);
    case EColorComponent::blue255: return BlueOf(color);
    case EColorComponent::hue255: return std::round(hue * 255);
    case EColorComponent::saturation255: return std::round(saturation * 255);
    case EColorComponent::lightness255: return std::round(lightness * 255);
    // Going through unsigned keeps a colour with its top bit set from turning negative.
    case EColorComponent::packed: return static_cast<uint32_t>(color);
    case EColorComponent::complexity: return GetColorComplexity(color);
    }
    return 0;
}
