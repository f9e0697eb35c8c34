#pragma once

// Arithmetic on the proleptic Gregorian calendar, the same on every system. Only the platform
// layer's date files include this header.

#include "common/platform/local_time.h"

namespace platform::calendar {

/// Days since 1970-01-01 of a calendar day, and back.
long DaysFromCivil(const Date& date);
Date CivilFromDays(long days);

/// True when the month is one of the twelve and the day lies within it.
bool IsCalendarDay(const Date& date);

} // namespace platform::calendar
