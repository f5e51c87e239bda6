#include "gui/name_entry.hpp"

#include <QStringList>

#include <fmt/format.h>

#include "core/domain_name.hpp"
#include "core/domain_text.hpp"
#include "gui/ui.hpp"

namespace domain_quorvel::gui {

TypedName read_typed_name(const QString& typed, bool add_com) {
    const std::string raw = typed.trimmed().toStdString();
    std::string name = add_com ? name_input::domain_with_tld(raw) : domain_text::parse_domain(raw);
    if (name.empty()) return {{}, text("entry.empty_name")};
    if (auto reason = domain_name::invalid_reason(name))
        return {{}, refused_name_text(name, *reason)};
    return {std::move(name), {}};
}

QString refused_name_text(std::string_view name, std::string_view reason) {
    QString sentence = text("entry.invalid_name");
    sentence.replace(QStringLiteral("{domain}"), isolated(qs(domain_name::excerpt(name))));
    sentence.replace(QStringLiteral("{reason}"), qs(reason));
    return sentence;
}

name_input::NameList read_typed_names(const QString& block) {
    const QByteArray utf8 = block.toUtf8();
    try {
        return name_input::names_from_text(
            std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    } catch (const name_input::ListError& error) {
        name_input::NameList list;
        list.refused.push_back({1, {}, error.what()});
        return list;
    }
}

QString refused_lines_text(const name_input::NameList& list) {
    QStringList lines;
    for (const auto& refused : list.refused)
        lines << qs(name_input::NameList::line_reason(refused));
    return lines.join(QLatin1Char('\n'));
}

}  // namespace domain_quorvel::gui
