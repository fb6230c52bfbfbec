// The data library's table exporter: a SpreadsheetML 2003 workbook for the spreadsheet program
// and for ".xls" files, tab-separated CP949 text for ".txt" files, and printing through QPrinter.
// Cell texts come in CP949, or in CP874 for the cells marked so (SetCellCodePage).

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "pal/file_util.h"
#include "pal/msgbox.h"
#include "pal/text.h"
#include "pal/wnd.h"
#include "zelutil/syspath.h"
#include "zelutil/zellog.h"
#include "zodori.h"

namespace {

// Collects a table cell by cell and turns it into an XML workbook, tab-separated text or printed
// pages. SetSize lays out the grid and has to come first, because merges, widths and cells outside
// the current grid are ignored. The cell setters go through Put, and Workbook, Text and Print
// later read what was collected without changing it. The built-in exporter is one object reached
// through a replaceable pointer, so another IDataExport can stand in for it. Its desktop settings,
// where filled in, take the place of the file dialog, the opening of the workbook and the print
// dialog.
constexpr int kDefaultColour = 0x20000000;
constexpr ZELLOG_TAG kLog{"zoDori", -1, nullptr};

// The kind decides both look and data type: Header is bold, Number becomes a numeric value when
// its text parses, and Text gets the "@" format.
enum class CellKind { Header, Number, Text };

struct Cell {
    // Stays false until Put fills the cell; Workbook leaves such a cell out unless a merge starts
    // at it.
    bool set = false;
    CellKind kind = CellKind::Text;
    std::string text;  // CP949, or CP874 when `thai`
    bool thai = false;
    int align = 0;
    // The default lies above the 24 bits of a COLORREF, so no real colour equals it and the
    // writers can tell "not given" from black, which is 0.
    int fore = kDefaultColour;
    int back = kDefaultColour;
};

// A cell's text in UTF-8.
std::string CellUtf8(const Cell& cell) {
    return cell.thai ? pal::FromCp874(cell.text) : pal::FromCp949(cell.text);
}

// Zero-based and inclusive at both ends: columns 1 to 3 are three cells wide.
struct Merge {
    int first_col, first_row, last_col, last_row;
};

// Goes byte by byte, which leaves multi-byte UTF-8 characters whole: their bytes are 0x80 or above
// and match none of the cases.
std::string XmlEscape(std::string_view utf8) {
    std::string out;
    for (char c : utf8) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            // Dropping the carriage return makes a CR LF pair come out as the one line break
            // written for LF.
            case '\r':
                break;
            case '\n':
                out += "&#10;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// A COLORREF (0x00BBGGRR) as "#RRGGBB".
std::string HtmlColour(int colour) {
    // Seven characters and the terminating zero fill the buffer exactly; the masks keep each part
    // to two digits. 0x000080FF has red 0xFF, green 0x80 and blue 0x00 and gives "#FF8000".
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", colour & 0xFF, (colour >> 8) & 0xFF,
                  (colour >> 16) & 0xFF);
    return buf;
}

// The text as a spreadsheet number ("12,345" -> "12345"); false when it is none.
bool AsNumber(const std::string& text, std::string& number) {
    number.clear();
    for (char c : text)
        if (c != ',') number += c;
    // Needed before strtod: for an empty string its end pointer already stands on the terminator,
    // which would pass as fully parsed.
    if (number.empty()) return false;
    char* end = nullptr;
    std::strtod(number.c_str(), &end);
    // The whole text must be consumed, so "12a" is refused. The character set then refuses what
    // strtod itself accepts but a table does not mean as a number, such as "inf", "nan", "0x10" or
    // leading blanks.
    return end != nullptr && *end == '\0' && number.find_first_not_of("+-.0123456789eE") == std::string::npos;
}

class CDataExport final : public IDataExport {
public:
    void SetSize(int columns, int rows) override {
        columns_ = std::max(columns, 0);
        rows_ = std::max(rows, 0);
        // Sizing starts a new table: old cells, widths and merges all go, even when the size is
        // unchanged.
        cells_.assign(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_), Cell{});
        widths_.assign(static_cast<std::size_t>(columns_), 64);
        merges_.clear();
    }
    void SetMergeRange(int first_col, int first_row, int last_col, int last_row) override {
        // A range that leaves the grid or runs backwards is ignored as a whole, not cut to fit.
        // The grid must therefore have its size before merges are set.
        if (first_col < 0 || first_row < 0 || last_col >= columns_ || last_row >= rows_ ||
            last_col < first_col || last_row < first_row)
            return;
        merges_.push_back({first_col, first_row, last_col, last_row});
    }
    void SetColumnWidth(int col, int pixels) override {
        if (col >= 0 && col < columns_) widths_[static_cast<std::size_t>(col)] = std::max(pixels, 0);
    }
    void SetHeaderCell(int col, int row, const char* text, int align, int fore, int back) override {
        Put(col, row, CellKind::Header, text, align, fore, back);
    }
    void SetCell(int col, int row, const char* text, int align, int fore, int back) override {
        // Number is only a wish here: Workbook writes the cell as a string when AsNumber refuses
        // its text.
        Put(col, row, CellKind::Number, text, align, fore, back);
    }
    void SetTextCell(int col, int row, const char* text, const char* /*style*/, int align, int fore,
                     int back) override {
        // The Text kind keeps digits as they are typed, so a code such as "005930" does not lose
        // its leading zeros.
        Put(col, row, CellKind::Text, text, align, fore, back);
    }
    void SetCellCodePage(int col, int row, int code_page) override {
        if (col < 0 || row < 0 || col >= columns_ || row >= rows_) return;
        // Call this after the cell's text is set, because Put replaces the whole cell and puts the
        // flag back to CP949. Other code pages leave the flag as it was.
        if (code_page == 874 || code_page == 949) At(col, row).thai = code_page == 874;
    }

    void ExportToExcel() override {
        // Each workbook sent gets a file of its own in the user's private folder; the spreadsheet
        // program may read it at any time, so it stays until the exporter goes.
        pal::PrivateTempFile file;
        if (!file.Create("export-", ".xls") || !file.WriteAndClose(Workbook())) {
            CannotExport("the workbook could not be written");
            return;
        }
        // The path is read before the file object is moved into sent_, which owns it from then on.
        // On the failure path above the object is still local and ends with the return.
        const std::string path = file.Path();
        sent_.push_back(std::move(file));
        const bool opened =
            desktop_.open ? desktop_.open(path)
                          : QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
        if (!opened) CannotExport("no spreadsheet program opened it");
    }
    void ExportToExcelEx() override { ExportToExcel(); }
    void Print() override;
    // The three numbers have no effect on the output; the whole table is written.
    void SaveAsExcel(int, int, int) override { Save("xls", Workbook()); }
    void SaveAsText(int, int, int) override { Save("txt", Text()); }
    void SaveAsExcelEx(int a, int b, int c) override { SaveAsExcel(a, b, c); }
    void SaveAsTextEx(int a, int b, int c) override { SaveAsText(a, b, c); }

    std::string Workbook() const;
    std::string Text() const;

    zodori::DataExportDesktop desktop_;

private:
    void Put(int col, int row, CellKind kind, const char* text, int align, int fore, int back) {
        if (col < 0 || row < 0 || col >= columns_ || row >= rows_) return;
        Cell& c = At(col, row);
        // The cell is replaced, not merged with its earlier state: a second call for the same
        // place wins in full, and null text becomes an empty cell that still counts as set.
        c = Cell{true, kind, text != nullptr ? text : "", false, align, fore, back};
    }
    Cell& At(int col, int row) {
        // Cells lie row by row: with 5 columns, column 2 of row 3 is at index 3 * 5 + 2 = 17.
        // Callers check the range first.
        return cells_[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
                      static_cast<std::size_t>(col)];
    }
    const Cell& At(int col, int row) const {
        return cells_[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
                      static_cast<std::size_t>(col)];
    }
    // The merge that starts at the cell, or that covers it (then `covered`).
    const Merge* MergeAt(int col, int row, bool& covered) const {
        // Overlapping ranges are not refused, so the one added first decides. The search is linear
        // and runs for each cell that Workbook and Text visit.
        for (const Merge& m : merges_) {
            if (col < m.first_col || col > m.last_col || row < m.first_row || row > m.last_row) continue;
            // For a merge from column 1 to 3 in row 0, cell (1, 0) is its start and not covered,
            // while (2, 0) and (3, 0) are covered.
            covered = !(col == m.first_col && row == m.first_row);
            return &m;
        }
        covered = false;
        return nullptr;
    }
    // A list the user sent to the spreadsheet program that did not get there: the user is told
    // so over the active window, and the log keeps the same words.
    static void CannotExport(const char* why) {
        const std::string text = std::string("The list could not be exported to a spreadsheet: ") + why +
                                 ".\r\nSave as Excel keeps it in a file.";
        ZLOG_WARN(kLog, "%s", text.c_str());
        pal::CWnd* active = pal::CWnd::GetActiveWindow();
        pal::MessageBox(active != nullptr ? active->GetSafeHwnd() : 0, text.c_str(), zelGetProductName(),
                        pal::MB_OK | pal::MB_ICONEXCLAMATION);
    }
    static bool WriteFile(const std::string& path, const std::string& bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
        return static_cast<bool>(out);
    }
    void Save(const char* suffix, const std::string& bytes) {
        std::string path;
        // The callback goes before the dialog. With neither a callback nor a running application
        // the path stays empty and nothing is written, the same as when the user cancels the
        // dialog.
        if (desktop_.ask_save_path) {
            path = desktop_.ask_save_path(suffix);
        } else if (QApplication::instance() != nullptr) {
            const QString filter = QString::fromLatin1("*.") + QString::fromLatin1(suffix);
            path = QFileDialog::getSaveFileName(nullptr, QString(), QString(), filter).toStdString();
        }
        if (!path.empty()) WriteFile(path, bytes);
    }

    int columns_ = 0;
    int rows_ = 0;
    std::vector<pal::PrivateTempFile> sent_;
    std::vector<Cell> cells_;
    std::vector<int> widths_;
    std::vector<Merge> merges_;
};

std::string CDataExport::Workbook() const {
    // One style per look that the cells use.
    using Look = std::tuple<int, int, int, int>;  // kind, align, fore, back
    // The map first gathers the distinct looks with a placeholder id, and the ids are dealt out
    // from 1 once all are known. Cells that share a look share a style, and the lookup further
    // down must build its key from the same four values in the same order.
    std::map<Look, int> styles;
    for (const Cell& c : cells_)
        if (c.set) styles.emplace(Look{static_cast<int>(c.kind), c.align, c.fore, c.back}, 0);
    int next = 1;
    for (auto& [look, id] : styles)
        id = next++;

    std::string x;
    x += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?mso-application progid=\"Excel.Sheet\"?>\n";
    x += "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"\n"
         " xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n <Styles>\n";
    static const char* const kAlign[] = {"Left", "Center", "Right"};
    for (const auto& [look, id] : styles) {
        const auto [kind, align, fore, back] = look;
        x += "  <Style ss:ID=\"s" + std::to_string(id) + "\">";
        // Clamping keeps an unexpected alignment value inside the three-entry table: -1 becomes
        // Left and 7 becomes Right.
        x += "<Alignment ss:Horizontal=\"" + std::string(kAlign[std::clamp(align, 0, 2)]) +
             "\" ss:Vertical=\"Center\" ss:WrapText=\"1\"/>";
        if (kind == static_cast<int>(CellKind::Header)) x += "<Font ss:Bold=\"1\"/>";
        // Header cells already have a Font element for bold, so the colour is left to the other
        // kinds and a style carries at most one Font.
        if (fore != kDefaultColour && kind != static_cast<int>(CellKind::Header))
            x += "<Font ss:Color=\"" + HtmlColour(fore) + "\"/>";
        if (back != kDefaultColour)
            x += "<Interior ss:Color=\"" + HtmlColour(back) + "\" ss:Pattern=\"Solid\"/>";
        if (kind == static_cast<int>(CellKind::Text)) x += "<NumberFormat ss:Format=\"@\"/>";
        x += "</Style>\n";
    }
    x += " </Styles>\n <Worksheet ss:Name=\"Sheet1\">\n  <Table>\n";
    for (int w : widths_) {
        char buf[64];
        // Pixels at 96 to the inch become points at 72 to the inch, hence 0.75: the default width
        // of 64 is written as 48.00.
        std::snprintf(buf, sizeof buf, "   <Column ss:Width=\"%.2f\"/>\n", w * 0.75);
        x += buf;
    }
    for (int r = 0; r < rows_; ++r) {
        x += "   <Row>\n";
        int expected = 0;  // the next column written without an index
        for (int c = 0; c < columns_; ++c) {
            bool covered = false;
            const Merge* m = MergeAt(c, r, covered);
            const Cell& cell = At(c, r);
            // A covered cell must not be written, since the merge's first cell already takes its
            // place. An unset cell is left out too, unless a merge starts there and needs an
            // element to carry its span.
            if (covered || (!cell.set && m == nullptr)) continue;
            x += "    <Cell";
            // The index is one-based and needed only after a gap. With columns 0 and 3 set, column
            // 3 is reached while 1 is expected, so it gets the index 4.
            if (c != expected) x += " ss:Index=\"" + std::to_string(c + 1) + "\"";
            // The span counts the extra cells beyond the first: columns 1 to 3 give 2.
            if (m != nullptr && m->last_col > m->first_col)
                x += " ss:MergeAcross=\"" + std::to_string(m->last_col - m->first_col) + "\"";
            if (m != nullptr && m->last_row > m->first_row)
                x += " ss:MergeDown=\"" + std::to_string(m->last_row - m->first_row) + "\"";
            // A merge moves the expected column past its whole width, so a cell directly to its
            // right needs no index.
            expected = (m != nullptr ? m->last_col : c) + 1;
            if (cell.set) {
                x += " ss:StyleID=\"s" +
                     std::to_string(
                         styles.at(Look{static_cast<int>(cell.kind), cell.align, cell.fore, cell.back})) +
                     "\"";
                std::string number;
                // The number variable holds the text without its commas and is written only when
                // this is true; otherwise the original text goes out escaped, commas included.
                const bool numeric = cell.kind == CellKind::Number && AsNumber(cell.text, number);
                x += "><Data ss:Type=\"";
                x += numeric ? "Number\">" + number : "String\">" + XmlEscape(CellUtf8(cell));
                x += "</Data></Cell>\n";
            } else {
                x += "/>\n";
            }
        }
        x += "   </Row>\n";
    }
    x += "  </Table>\n </Worksheet>\n</Workbook>\n";
    return x;
}

std::string CDataExport::Text() const {
    std::string out;
    for (int r = 0; r < rows_; ++r) {
        for (int c = 0; c < columns_; ++c) {
            // The tab comes before the covered check, so covered cells still take up an empty
            // column and later columns stay in line.
            if (c > 0) out += '\t';
            bool covered = false;
            MergeAt(c, r, covered);
            if (covered) continue;
            // A cell's own tabs and line breaks would break the columns and rows. The file is
            // CP949: a Thai cell keeps what CP949 can show, '?' for the rest.
            const Cell& cell = At(c, r);
            // The test on single bytes cannot hit half of a Korean character, because the second
            // byte of a CP949 pair is never a control character.
            for (char ch : cell.thai ? pal::ToCp949(CellUtf8(cell)) : cell.text) {
                if (ch != '\r') out += (ch == '\t' || ch == '\n') ? ' ' : ch;
            }
        }
        out += "\r\n";
    }
    return out;
}

void CDataExport::Print() {
    if (QApplication::instance() == nullptr) return;
    QPrinter printer(QPrinter::HighResolution);
    // A given output path selects PDF and skips the dialog, so printing can run without the user.
    if (!desktop_.print_to.empty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(desktop_.print_to));
    } else {
        QPrintDialog dialog(&printer);
        if (dialog.exec() != QDialog::Accepted) return;
    }
    QPainter painter;
    if (!painter.begin(&printer)) return;
    // At 600 dots per inch the scale is 6.25, so a row of 20 pixels is 125 dots high and a
    // 64-pixel column is 400 dots wide.
    const double scale = printer.resolution() / 96.0;  // pixels of the table -> printer dots
    const int row_height = static_cast<int>(20 * scale);
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    int y = 0;
    for (int r = 0; r < rows_; ++r) {
        // The check on y keeps a row taller than the page from asking for a new page while the
        // current one is still empty.
        if (y + row_height > page.height() && y > 0) {
            printer.newPage();
            y = 0;
        }
        int x = 0;
        for (int c = 0; c < columns_; ++c) {
            const int w = static_cast<int>(widths_[static_cast<std::size_t>(c)] * scale);
            const QRect box(x, y, w, row_height);
            const Cell& cell = At(c, r);
            if (cell.back != kDefaultColour)
                painter.fillRect(box,
                                 QColor(cell.back & 0xFF, (cell.back >> 8) & 0xFF, (cell.back >> 16) & 0xFF));
            painter.drawRect(box);
            // Values other than 1 and 2 print on the left.
            const int align = cell.align == 2   ? Qt::AlignRight
                              : cell.align == 1 ? Qt::AlignHCenter
                                                : Qt::AlignLeft;
            painter.drawText(box.adjusted(2, 0, -2, 0), align | Qt::AlignVCenter,
                             QString::fromStdString(CellUtf8(cell)));
            x += w;
        }
        y += row_height;
    }
    painter.end();
}

CDataExport& Own() {
    // Built on first use and shared from then on.
    static CDataExport exporter;
    return exporter;
}

IDataExport*& Current() {
    // Returns a reference to the pointer itself, so SetIDataExport can replace what later calls of
    // vdd_GetIDataExport hand out.
    static IDataExport* current = &Own();
    return current;
}

}  // namespace

QB_EXPORT_C IDataExport* vdd_GetIDataExport() {
    return Current();
}

namespace zodori {

void SetDataExportDesktop(DataExportDesktop desktop) {
    // Reaches the built-in exporter even while another one is current.
    Own().desktop_ = std::move(desktop);
}

IDataExport* SetIDataExport(IDataExport* exporter) {
    // The previous pointer is returned so that the caller can put it back; null selects the
    // built-in exporter. Only the pointer is kept, so a replacement must outlive its use here.
    IDataExport* previous = Current();
    Current() = exporter != nullptr ? exporter : &Own();
    return previous;
}

}  // namespace zodori
