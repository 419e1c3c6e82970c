/*
 * Makes the date text of a page in CP932. PublishDateText takes the day from the clock, asks the
 * same clock for that weekday's name and lets FormatPublishDate join the two. With the default
 * clock these come from TodayForPublishing and LocaleWeekdayName, which both read the environment
 * on every call and fall back to local time or the English name when it gives nothing usable.
 */
#include "html/publishdate.h"

#include "model/sjis.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h> // NOLINT(modernize-deprecated-headers): newlocale is POSIX, not <clocale>
#include <string_view>

namespace qm {

namespace {

const char* const kCWeekdays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// tm counts years from 1900 and months from 0, so 100 and 0 become 2000 and 1; weekdays already
// start at Sunday as 0.
PublishDate FromTm(const std::tm& tm) {
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_wday};
}

bool IsUtf8Name(std::string_view codeset) {
    return codeset == "UTF-8" || codeset == "utf-8" || codeset == "UTF8" || codeset == "utf8";
}

// bytes in codeset → UTF-8; false when iconv cannot.
bool ToUtf8(std::string_view bytes, const char* codeset, std::string& out) {
    iconv_t cd = iconv_open("UTF-8", codeset);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    std::string in(bytes);
    // Room for four output bytes per input byte, plus a little; if it still ran out, iconv would
    // report an error and the result would be false.
    out.assign(in.size() * 4 + 8, '\0');
    char* src = in.data();
    size_t srcLeft = in.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    // On failure out holds leftovers of the conversion and must not be used.
    if (r == static_cast<size_t>(-1) || srcLeft != 0)
        return false;
    // dstLeft is the part iconv did not fill; cutting it removes the zero padding.
    out.resize(out.size() - dstLeft);
    return true;
}

} // namespace

PublishDate TodayForPublishing() {
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch && *epoch) {
        long long seconds = 0;
        std::string_view text(epoch);
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
        std::tm tm{};
        auto t = static_cast<std::time_t>(seconds);
        // The whole value must be a decimal number from 0 up: "86400" gives 1970-01-02, while
        // "12x", "-1" or a number too large falls through to the local date.
        if (ec == std::errc() && end == text.data() + text.size() && seconds >= 0 &&
            gmtime_r(&t, &tm))
            return FromTm(tm);
    }
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return FromTm(tm);
}

std::string LocaleWeekdayName(int weekday) {
    if (weekday < 0 || weekday > 6)
        return {};
    std::string fallback = kCWeekdays[weekday];
    // A locale object of its own, for LC_TIME only, leaves the process's locale as it is. It has
    // to be freed below.
    locale_t loc = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
    if (!loc)
        return fallback;
    // Copied into a string at once, since the pointer belongs to the locale and may not outlive
    // freelocale.
    std::string name = nl_langinfo_l(static_cast<nl_item>(ABDAY_1 + weekday), loc);
#ifdef __GLIBC__
    // The codeset of the LC_TIME data itself, whatever LC_CTYPE says.
    std::string codeset = nl_langinfo_l(_NL_TIME_CODESET, loc);
#else
    std::string codeset = nl_langinfo_l(CODESET, loc);
#endif
    freelocale(loc);
    std::string utf8;
    if (IsUtf8Name(codeset))
        utf8 = name;
    else if (!ToUtf8(name, codeset.c_str(), utf8))
        return fallback;
    try {
        // A name with characters CP932 lacks throws here, and the English name is used instead.
        return Utf8ToCp932(utf8);
    } catch (const ConversionError&) {
        return fallback;
    }
}

std::string JapaneseWeekdayName(int weekday) {
    static const std::string kNames[7] = {Sjis("日"), Sjis("月"), Sjis("火"), Sjis("水"),
                                          Sjis("木"), Sjis("金"), Sjis("土")};
    if (weekday < 0 || weekday > 6)
        return {};
    return kNames[weekday];
}

// Month and day are padded to two digits. The weekday name is inserted byte for byte, so one in
// another encoding would garble the text; an empty one leaves "()".
std::string FormatPublishDate(const PublishDate& date, std::string_view weekdayName) {
    static const std::string kYear = Sjis("年"), kMonth = Sjis("月"), kDay = Sjis("日");
    char year[16], month[16], day[16];
    std::snprintf(year, sizeof year, "%04d", date.Year);
    std::snprintf(month, sizeof month, "%02d", date.Month);
    std::snprintf(day, sizeof day, "%02d", date.Day);
    return std::string(year) + kYear + month + kMonth + day + kDay + "(" +
           std::string(weekdayName) + ")";
}

std::string PublishDateText(const PublishClock& clock) {
    // The clock is read once, so date and weekday agree even around midnight.
    PublishDate date = clock.Today();
    return FormatPublishDate(date, clock.WeekdayName(date.Weekday));
}

} // namespace qm
