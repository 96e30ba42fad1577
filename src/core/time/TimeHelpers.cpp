#include "core/time/TimeHelpers.h"

#include "platform/Clock.h"
#include "platform/Format.h"

namespace {
bool g_startUpFinished = false;

// The local calendar fields of a time; a failed conversion gives the fields that stand for
// "unknown" and says so in converted.
CLocalTime StampFields(int64_t time, bool* converted)
{
    CLocalTime local;
    const bool ok = ToLocalTime(time, local);
    if (converted)
        *converted = ok;
    if (!ok) {
        local.year = local.month = local.day = 0;
        local.hour = local.minute = -1;
    }
    return local;
}
}  // namespace

void GetLocalTimeIso8601(std::string& text)
{
    CLocalTime local;
    if (GetCurrentLocalTime(local))
        text = FormatIso8601(local);
}

std::string FormatIso8601(const CLocalTime& local)
{
    int bias = local.biasMinutes;
    int magnitude = bias < 0 ? -bias : bias;
    // The sign is written on its own, so that offsets below one hour west of UTC keep it.
    return StrFormat("%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02d:%02d", local.year, local.month,
                     local.day, local.hour, local.minute, local.second, local.millisecond,
                     bias > 0 ? '-' : '+', magnitude / 60, magnitude % 60);
}

std::string FormatDateStamp(int64_t time, bool* converted)
{
    CLocalTime local = StampFields(time, converted);
    return StrFormat("%02d%02d%02d", local.year % 100, local.month, local.day);
}

std::string FormatTimeStamp(int64_t time, bool* converted)
{
    CLocalTime local = StampFields(time, converted);
    return StrFormat("%02d%02d%02d_%02d%02d", local.year % 100, local.month, local.day, local.hour,
                     local.minute);
}

void SetStartUpFinished(bool finished) { g_startUpFinished = finished; }

bool IsStartUpFinished() { return g_startUpFinished; }
