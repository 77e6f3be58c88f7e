/*
 * Reports the local calendar date from the system clock unless a stored override takes its place.
 */
#include "game/save/SaveClock.h"

#include <ctime>
#include <optional>

namespace {

std::optional<SaveCalendarDate> g_testDate;

}  // namespace

SaveCalendarDate CurrentSaveDate()
{
    if (g_testDate)
        return *g_testDate;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local))
        return {0, 0, 0};
    // tm_year counts from 1900 and tm_mon from 0, so 100 and 0 become 2000 and 1.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

void SetSaveDateForTests(const SaveCalendarDate* date)
{
    if (date)
        g_testDate = *date;
    else
        g_testDate.reset();
}
