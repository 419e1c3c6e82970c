/*
 * Checks the date text for published pages: its layout, where the day comes from, and the weekday
 * name of the locale that the environment names. Environment variables belong to the whole
 * process, so the tests set them through EnvScope, which puts the old state back. Tests that need
 * a Japanese locale ask HasLocale first and skip without it.
 */
#include "html/publishdate.h"
#include "htmltest.h"

#include <cstdlib>
#include <locale.h> // NOLINT(modernize-deprecated-headers): newlocale is POSIX, not <clocale>
#include <optional>

namespace qm {
namespace {

using test::S;

// Sets an environment variable for a scope.
class EnvScope {
public:
    EnvScope(const char* name, const char* value) : name_(name) {
        // The old value is copied because a later setenv may invalidate the pointer from getenv.
        // An unset variable stays distinct from an empty one.
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvScope() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

bool HasLocale(const char* name) {
    // newlocale builds a separate locale object, so asking does not change the locale of the
    // process.
    locale_t loc = newlocale(LC_TIME_MASK, name, static_cast<locale_t>(nullptr));
    if (!loc)
        return false;
    freelocale(loc);
    return true;
}

TEST(PublishDate, FormatsYearMonthDayAndWeekday) {
    EXPECT_EQ(FormatPublishDate({2000, 1, 2, 0}, S("日")), S("2000年01月02日(日)"));
    // The year is padded to four digits: 987 gives 0987.
    EXPECT_EQ(FormatPublishDate({987, 12, 31, 5}, "Fri"), S("0987年12月31日(Fri)"));
}

TEST(PublishDate, SourceDateEpochIsReadInUtc) {
    EnvScope tz("TZ", "JST-9"); // local time would already be the 2nd at 15:00 UTC on the 1st
    {
        EnvScope epoch("SOURCE_DATE_EPOCH", "946742400"); // 2000-01-01 16:00:00 UTC, a Saturday
        PublishDate d = TodayForPublishing();
        EXPECT_EQ(d.Year, 2000);
        EXPECT_EQ(d.Month, 1);
        EXPECT_EQ(d.Day, 1);
        EXPECT_EQ(d.Weekday, 6);
    }
    for (const char* bad : {"", "abc", "12x", "-5"}) {
        EnvScope epoch("SOURCE_DATE_EPOCH", bad);
        EXPECT_GE(TodayForPublishing().Year, 2024) << bad; // falls back to now
    }
}

TEST(PublishDate, WeekdayNameOfTheCLocale) {
    EnvScope all("LC_ALL", "C");
    EXPECT_EQ(LocaleWeekdayName(0), "Sun");
    EXPECT_EQ(LocaleWeekdayName(6), "Sat");
    // Weekdays run from 0 to 6; 7 gives an empty name.
    EXPECT_EQ(LocaleWeekdayName(7), "");
}

TEST(PublishDate, WeekdayNameOfAJapaneseLocaleWithoutSetlocale) {
    if (!HasLocale("ja_JP.UTF-8"))
        GTEST_SKIP() << "ja_JP.UTF-8 is not installed";
    // LC_ALL outranks LC_TIME, and LC_TIME outranks LANG. LC_ALL must be unset here, or LC_TIME
    // would not be reached.
    EnvScope all("LC_ALL", nullptr);
    EnvScope lang("LANG", "C");
    EnvScope time("LC_TIME", "ja_JP.UTF-8");
    EXPECT_EQ(LocaleWeekdayName(0), S("日"));
    EXPECT_EQ(LocaleWeekdayName(6), S("土"));
}

TEST(PublishDate, WeekdayNameFromALegacyCodeset) {
    if (!HasLocale("ja_JP.eucJP"))
        GTEST_SKIP() << "ja_JP.eucJP is not installed";
    EnvScope all("LC_ALL", "ja_JP.eucJP");
    // The locale gives EUC-JP bytes, yet the result must be in the same encoding as from a UTF-8
    // locale.
    EXPECT_EQ(LocaleWeekdayName(1), S("月"));
}

TEST(PublishDate, UnknownLocaleFallsBackToC) {
    EnvScope all("LC_ALL", "xx_NO.SUCH");
    EXPECT_EQ(LocaleWeekdayName(3), "Wed");
}

TEST(PublishDate, ClockCanBeReplaced) {
    PublishClock clock;
    clock.Today = [] { return PublishDate{2000, 1, 2, 0}; };
    clock.WeekdayName = [](int w) { return w == 0 ? S("日") : std::string("?"); };
    EXPECT_EQ(PublishDateText(clock), S("2000年01月02日(日)"));
}

} // namespace
} // namespace qm
