// The two value writers of L10n: dates and byte counts in the locale of the resolved language.

#include <QDateTime>
#include <array>
#include <cmath>

#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Model/Text/LanguageSource.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

// QLocale formats by pattern, not by field list, so each language gets the pattern its locale data gives
// for year, abbreviated month, day, hour (with the day-period marker where the locale uses one) and minute.
QString datePattern(AppLanguage language) {
  return language == AppLanguage::chinese ? u"yyyy年M月d日 HH:mm"_s : u"MMM d, yyyy 'at' h:mm AP"_s;
}

// A date is read as one unit, so a narrow column must not break it ("2026年12" over "月16日"): its blanks
// become no-break spaces, and a word joiner (U+2060, drawn as nothing) stands wherever a Chinese character
// meets another character, since Chinese text may otherwise break beside any of its characters.
QString unbreakable(const QString& date) {
  constexpr QChar kWordJoiner(0x2060);
  constexpr QChar kNoBreakSpace(0x00A0);
  QString joined;
  joined.reserve(date.size() * 2);
  for (qsizetype index = 0; index < date.size(); ++index) {
    const QChar character = date[index];
    if (index > 0 && !character.isLowSurrogate() &&
        (character.script() == QChar::Script_Han || date[index - 1].script() == QChar::Script_Han)) {
      joined += kWordJoiner;
    }
    joined += character == u' ' ? kNoBreakSpace : character;
  }
  return joined;
}

struct SizeUnit {
  QStringView symbol;
  int fractionDigits;
};

// Decimal multiples, as file sizes are given; larger units show more digits so that the figure stays useful.
constexpr std::array<SizeUnit, 6> kSizeUnits = {{
    {u"kB", 0},
    {u"MB", 1},
    {u"GB", 2},
    {u"TB", 2},
    {u"PB", 2},
    {u"EB", 2},
}};

double roundedTo(double value, int fractionDigits) {
  const double scale = std::pow(10.0, fractionDigits);
  return std::round(value * scale) / scale;
}

QString wholeBytes(std::int64_t count, AppLanguage language, const QLocale& locale) {
  if (language == AppLanguage::english && (count == 1 || count == -1)) {
    return locale.toString(count) + u" byte"_s;
  }
  // The locale's own word for bytes ("bytes", "字节").
  return locale.formattedDataSize(count, 0, QLocale::DataSizeSIFormat);
}

}  // namespace

QString L10n::date(std::chrono::sys_seconds instant) {
  return date(instant, LanguageSource::resolve());
}

QString L10n::date(std::chrono::sys_seconds instant, AppLanguage language) {
  const QDateTime localTime = QDateTime::fromSecsSinceEpoch(instant.time_since_epoch().count());
  return unbreakable(locale(language).toString(localTime, datePattern(language)));
}

QString L10n::byteCount(std::int64_t count) {
  const AppLanguage language = LanguageSource::resolve();
  const QLocale locale = lumarc::locale(language);
  if (count > -1000 && count < 1000) return wholeBytes(count, language, locale);

  // Move to the next unit when rounding would show 1000 or more of this one (999,999 bytes is "1 MB").
  std::size_t unit = 0;
  double value = static_cast<double>(count) / 1000.0;
  while (unit + 1 < kSizeUnits.size() &&
         std::abs(roundedTo(value, kSizeUnits[unit].fractionDigits)) >= 1000.0) {
    value /= 1000.0;
    ++unit;
  }
  const double shown = roundedTo(value, kSizeUnits[unit].fractionDigits);
  return locale.toString(shown, 'f', QLocale::FloatingPointShortest) + u' ' +
         kSizeUnits[unit].symbol.toString();
}

}  // namespace lumarc
