/*
 * Turns counts, durations and the core's fixed English words into catalogue texts in the current
 * language, and loads Qt's own translations. Placeholders of the form {name} are filled by
 * fill_in. A duration is split into years, months and days, each part becomes a counted_text, and
 * joined chains the parts pairwise through the "words.pair" pattern. stored_age_text parses the
 * watchlist's English form back into counts so that it is shown the same way.
 */
#include "gui/words.hpp"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QStringList>
#include <QTranslator>

#include <memory>
#include <string>

#include "core/i18n/i18n.hpp"
#include "gui/ui.hpp"

namespace domain_quorvel::gui {

QString counted_text(std::string_view key, long long count) {
    return QString::fromStdString(i18n::tn(key, count));
}

QString fill_in(QString pattern, std::initializer_list<std::pair<const char*, QString>> values) {
    for (const auto& [name, value] : values)
        pattern.replace(QLatin1Char('{') + QLatin1String(name) + QLatin1Char('}'), value);
    return pattern;
}

QString filled_text(std::string_view key,
                    std::initializer_list<std::pair<const char*, QString>> values) {
    return fill_in(text(key), values);
}

QString error_text(const QString& message) {
    return filled_text("words.error_message", {{"message", in_own_direction(message)}});
}

namespace {

// Joins the parts of a duration the way the language lists them.
QString joined(const QStringList& parts) {
    // No parts means the duration is under a day.
    if (parts.isEmpty()) return text("words.less_than_day");
    QString out = parts.front();
    for (qsizetype i = 1; i < parts.size(); ++i)
        out = filled_text("words.pair", {{"first", out}, {"second", parts[i]}});
    return out;
}

}  // namespace

QString age_text(long long days) {
    if (days < 0) return text("words.not_available");
    // The same reckoning as the stored ages: 365-day years, 30-day months,
    // days only under a year.
    const long long years = days / 365;
    // Example: 400 days gives 1 year and 35 remaining days, hence 1 month, with 5 extra days that
    // are dropped because years is not zero.
    const long long months = days % 365 / 30;
    const long long extra = days % 365 % 30;
    QStringList parts;
    if (years != 0) parts << counted_text("words.years", years);
    if (months != 0) parts << counted_text("words.months", months);
    if (extra != 0 && years == 0) parts << counted_text("words.days", extra);
    return joined(parts);
}

QString stored_age_text(const QString& stored) {
    if (stored == QLatin1String("N/A")) return text("words.not_available");
    if (stored == QLatin1String("less than a day")) return text("words.less_than_day");
    QStringList parts;
    // Pieces are split at ", ", so "3 years, 2 months" gives two pieces.
    for (const QString& piece : stored.split(QStringLiteral(", "))) {
        // "<count> <unit>" with the unit singular or plural.
        const QStringList words = piece.split(QLatin1Char(' '));
        bool whole = false;
        // A piece that is not two words, or whose first word is not an integer, leaves `whole`
        // false and the unit empty, so key is null and the stored text is returned unchanged.
        const long long count = words.size() == 2 ? words[0].toLongLong(&whole) : 0;
        QString unit = whole ? words[1] : QString();
        // A trailing "s" is chopped, so "years" and "year" both match; "day" stays as it is.
        if (unit.endsWith(QLatin1Char('s'))) unit.chop(1);
        const char* key = unit == QLatin1String("year")    ? "words.years"
                          : unit == QLatin1String("month") ? "words.months"
                          : unit == QLatin1String("day")   ? "words.days"
                                                           : nullptr;
        if (!key || count < 0) return stored;
        parts << counted_text(key, count);
    }
    return joined(parts);
}

QString availability_text(const QString& availability) {
    for (const char* known : {"available", "registered", "error", "unknown"})
        if (availability == QLatin1String(known)) return text(std::string("words.") + known);
    return availability;
}

bool load_qt_texts() {
    // The static pointer keeps the one installed translator across calls, so each call removes and
    // deletes the previous translator before it loads a new one.
    static QTranslator* loaded = nullptr;
    if (loaded) {
        QCoreApplication::removeTranslator(loaded);
        delete loaded;
        loaded = nullptr;
    }
    const std::string_view language = i18n::get_language();
    // The first catalogue language needs no Qt translation, and any earlier translator has already
    // been removed at this point.
    if (language == i18n::LANGUAGES[0]) return true;
    auto translator = std::make_unique<QTranslator>();
    // Loads qtbase_<language> from Qt's translations directory; on failure the unique_ptr frees
    // the translator and none stays installed.
    if (!translator->load(QStringLiteral("qtbase_") + qs(language),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(translator.get());
    // Ownership passes to the static pointer, which deletes the translator at the next call.
    loaded = translator.release();
    return true;
}

}  // namespace domain_quorvel::gui
