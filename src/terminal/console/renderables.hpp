#pragma once
// Things the console lays out to a width: tables and panels.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "terminal/console/text.hpp"

namespace domain_quorvel::console {

class Renderable {
public:
    virtual ~Renderable() = default;
    // The lines of the renderable laid out for `width` cells.
    virtual std::vector<Text> render_lines(int width) const = 0;
};

// Markup or plain text as a block: wrapped to the width, each line justified.
class Paragraph : public Renderable {
public:
    explicit Paragraph(Text text, Justify justify = Justify::Left)
        : text_(std::move(text)), justify_(justify) {}
    std::vector<Text> render_lines(int width) const override;
    int measure() const;

private:
    Text text_;
    Justify justify_;
};

enum class Overflow { Fold, Ellipsis };

struct Column {
    std::string header{};
    std::string style{};  // style definition or theme name for the cells
    std::string header_style{};
    Justify justify = Justify::Left;
    std::optional<int> width{};  // fixed content width
    bool no_wrap = false;
    Overflow overflow = Overflow::Fold;
    int ratio = 0;  // when any column has a ratio, only those columns stretch
};

// A table with a heavy header rule, like:
//   ┏━━━━━━┳━━━━━━┓
//   ┃ Name ┃ Size ┃
//   ┡━━━━━━╇━━━━━━┩
//   │ a    │    1 │
//   └──────┴──────┘
class Table : public Renderable {
public:
    std::string title;
    std::string header_style = "bold";
    std::string border_style;
    bool show_header = true;
    bool expand = false;  // stretch to the full width
    bool show_lines = false;
    bool box = true;  // false: a borderless grid, cells separated by blanks

    Table& add_column(Column column);
    // Cells are markup; escape outside values (console::markup does).
    Table& add_row(std::vector<std::string> cells);
    Table& add_row_text(std::vector<Text> cells);

    size_t row_count() const { return rows_.size(); }
    std::vector<Text> render_lines(int width) const override;

    // Content width of each column for the given total width.
    std::vector<int> column_widths(int width) const;

private:
    std::vector<Column> columns_;
    std::vector<std::vector<Text>> rows_;
};

struct Padding {
    int vertical = 0;
    int horizontal = 1;
};

// A box with rounded corners around text or another renderable.
class Panel : public Renderable {
public:
    explicit Panel(Text content, Justify justify = Justify::Left);
    explicit Panel(std::shared_ptr<const Renderable> content);

    std::string title;
    Justify title_align = Justify::Center;
    std::string border_style;
    Padding padding;
    bool expand = true;

    std::vector<Text> render_lines(int width) const override;

private:
    std::shared_ptr<const Renderable> content_;
    std::optional<int> natural_width_;
};

}  // namespace domain_quorvel::console
