// The date the header page shows: the day of publishing, in the form
// yyyy年mm月dd日(ddd) with the locale's abbreviated weekday name.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace qm {

struct PublishDate {
    int Year = 2000;
    int Month = 1;   // 1..12
    int Day = 1;     // 1..31
    int Weekday = 6; // 0 Sunday .. 6 Saturday
};

// Today in local time; or, when SOURCE_DATE_EPOCH holds a number of seconds,
// that moment in UTC, so that a site can be published reproducibly.
PublishDate TodayForPublishing();

// The abbreviated weekday name (0 Sunday) of the user's LC_TIME locale, in
// CP932; the C locale's name when the locale's cannot be had or converted.
// Reads the environment each time and does not need setlocale.
std::string LocaleWeekdayName(int weekday);

// The Japanese abbreviated weekday name (0 Sunday), "日" … "土", in CP932,
// whatever the locale: the modern site is the same page in every locale.
std::string JapaneseWeekdayName(int weekday);

// "2000年01月02日(日)", CP932; weekdayName is CP932.
std::string FormatPublishDate(const PublishDate& date, std::string_view weekdayName);

// Where publishing takes "now" and the weekday names from; tests replace them.
struct PublishClock {
    std::function<PublishDate()> Today = TodayForPublishing;
    std::function<std::string(int weekday)> WeekdayName = LocaleWeekdayName;
};

// The date text of the header page by this clock.
std::string PublishDateText(const PublishClock& clock);

} // namespace qm
