/*
 * Turns text typed or pasted into the window's entries into checked domain names, and builds the
 * sentences, in the window's language, that say why a name or a line was refused. read_typed_name
 * runs one entry through a core parser and then through domain_name::refusal. read_typed_names
 * hands a whole block to names_from_text and turns a ListError into a single refused line.
 * reason_text maps each refusal problem to a catalogue text and fills its placeholder from the
 * refusal's detail. The refused_*_text helpers wrap those reasons in the entry sentence or the
 * line sentence.
 */
#include "gui/name_entry.hpp"

#include <QStringList>

#include <fmt/format.h>

#include "core/domain_name.hpp"
#include "core/domain_text.hpp"
#include "gui/ui.hpp"

namespace domain_quorvel::gui {

TypedName read_typed_name(const QString& typed, bool add_com) {
    const std::string raw = typed.trimmed().toStdString();
    // With add_com the text goes through domain_with_tld. Without it, parse_domain reads the text
    // without adding a TLD.
    std::string name = add_com ? name_input::domain_with_tld(raw) : domain_text::parse_domain(raw);
    // An empty result from either parser, such as a blank entry, is refused here, so the name
    // check never runs on an empty name.
    if (name.empty()) return {{}, text("entry.empty_name")};
    if (auto why = domain_name::refusal(name)) return {{}, refused_name_text(name, *why)};
    return {std::move(name), {}};
}

QString reason_text(const domain_name::Refusal& why) {
    using domain_name::Problem;
    // Fetches a catalogue text and replaces its "{placeholder}" with the refusal's detail. For
    // example, ("reason.too_long", "count") puts the detail where "{count}" stands.
    const auto with = [&](const char* key, const char* placeholder) {
        return text(key).replace(QLatin1Char('{') + QLatin1String(placeholder) + QLatin1Char('}'),
                                 isolated(qs(why.detail)));
    };
    switch (why.problem) {
        case Problem::empty:
            return text("reason.empty");
        case Problem::control:
            return text("reason.control");
        case Problem::not_utf8:
            return text("reason.not_utf8");
        case Problem::blank:
            return text("reason.blank");
        case Problem::too_long:
            return with("reason.too_long", "count");
        case Problem::leading_dot:
            return text("reason.leading_dot");
        case Problem::trailing_dot:
            return text("reason.trailing_dot");
        case Problem::empty_label:
            return text("reason.empty_label");
        case Problem::character:
            return with("reason.character", "character");
        case Problem::leading_hyphen:
            return with("reason.leading_hyphen", "label");
        case Problem::trailing_hyphen:
            return with("reason.trailing_hyphen", "label");
        case Problem::label_too_long:
            return with("reason.label_too_long", "count");
        case Problem::not_idna:
            // The IDNA library's own words are technical and stay as it gives them.
            if (why.note.empty()) return with("reason.not_idna", "label");
            return with("reason.not_idna_because", "label")
                .replace(QStringLiteral("{note}"), isolated(qs(why.note)));
        case Problem::no_dot:
            return text("reason.no_dot");
        case Problem::numeric_tld:
            return text("reason.numeric_tld");
    }
    // Reached only when the problem matches none of the cases above; the core's own words are then
    // shown.
    return qs(why.words);
}

QString refused_name_text(std::string_view name, const domain_name::Refusal& why) {
    QString sentence = text("entry.invalid_name");
    // The name goes in through domain_name::excerpt, not whole, and it is passed through isolated
    // like the other outside texts.
    sentence.replace(QStringLiteral("{domain}"), isolated(qs(domain_name::excerpt(name))));
    sentence.replace(QStringLiteral("{reason}"), reason_text(why));
    return sentence;
}

QString refused_line_text(const name_input::RefusedLine& refused) {
    // Other reasons (a spreadsheet cell too long, a paste that is not text) come
    // from the core in its own words.
    const QString reason =
        refused.refusal ? text("reason.not_a_name")
                              .replace(QStringLiteral("{reason}"), reason_text(*refused.refusal))
                        : qs(refused.reason);
    return text("reason.line")
        .replace(QStringLiteral("{line}"), QString::number(refused.line))
        .replace(QStringLiteral("{reason}"), reason);
}

QString refused_name_text(std::string_view name, std::string_view reason) {
    QString sentence = text("entry.invalid_name");
    sentence.replace(QStringLiteral("{domain}"), isolated(qs(domain_name::excerpt(name))));
    sentence.replace(QStringLiteral("{reason}"), qs(reason));
    return sentence;
}

name_input::NameList read_typed_names(const QString& block) {
    // The string_view below points into utf8, so utf8 must stay alive for the whole
    // names_from_text call.
    const QByteArray utf8 = block.toUtf8();
    try {
        return name_input::names_from_text(
            std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    } catch (const name_input::ListError& error) {
        name_input::NameList list;
        list.refused.push_back({1, {}, error.what(), std::nullopt});
        return list;
    }
}

QString refused_lines_text(const name_input::NameList& list) {
    QStringList lines;
    // One sentence per refused entry, in list order; a list with nothing refused gives an empty
    // string.
    for (const auto& refused : list.refused) lines << refused_line_text(refused);
    return lines.join(QLatin1Char('\n'));
}

}  // namespace domain_quorvel::gui
