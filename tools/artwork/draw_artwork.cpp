// draw_artwork: draws the pictures the launcher and the main frame ship as resources (the login
// window's banner and panel, the close boxes in their states, the launcher's icon) into the
// resource folders of the source tree. Run by hand after a change of the drawing; the pictures
// are kept in the tree:
//
//     build/dist/trade/draw_artwork <source tree>

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr char kProduct[] = "Quillbarrow";

bool Save(const QImage& image, const std::string& path) {
    if (image.save(QString::fromStdString(path), "PNG")) {
        std::printf("%s\n", path.c_str());
        return true;
    }
    std::fprintf(stderr, "draw_artwork: cannot write %s\n", path.c_str());
    return false;
}

QFont Face(int pixels, int weight) {
    QFont font("Kib Text");
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixels);
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

// The login window's left picture, 600 x 417: the product's name on a dark blue field over a
// quiet price line.
QImage Banner() {
    QImage image(600, 417, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient field(0, 0, 600, 417);
    field.setColorAt(0, QColor(0x16, 0x1B, 0x2E));
    field.setColorAt(1, QColor(0x0C, 0x0D, 0x10));
    p.fillRect(image.rect(), field);
    // A grid of faint lines and a price line through it.
    p.setPen(QPen(QColor(255, 255, 255, 14), 1));
    for (int y = 40; y < 417; y += 40)
        p.drawLine(0, y, 600, y);
    for (int x = 50; x < 600; x += 50)
        p.drawLine(x, 0, x, 417);
    QPainterPath line;
    for (int x = 0; x <= 600; x += 6) {
        const double y = 300 - 0.12 * x + 22 * std::sin(x / 37.0) + 9 * std::sin(x / 11.0);
        x == 0 ? line.moveTo(x, y) : line.lineTo(x, y);
    }
    QPainterPath area = line;
    area.lineTo(600, 417);
    area.lineTo(0, 417);
    area.closeSubpath();
    QLinearGradient under(0, 180, 0, 417);
    under.setColorAt(0, QColor(0x14, 0x97, 0xF5, 70));
    under.setColorAt(1, QColor(0x14, 0x97, 0xF5, 0));
    p.fillPath(area, under);
    p.setPen(QPen(QColor(0x14, 0x97, 0xF5), 2));
    p.drawPath(line);
    // The name and a line under it.
    p.setPen(QColor(255, 255, 255));
    p.setFont(Face(54, QFont::Bold));
    p.drawText(QRect(48, 96, 520, 70), Qt::AlignLeft | Qt::AlignVCenter, kProduct);
    p.fillRect(50, 172, 64, 4, QColor(0xB4, 0x15, 0x60));
    p.setPen(QColor(0xC8, 0xCE, 0xDC));
    p.setFont(Face(18, QFont::Normal));
    p.drawText(QRect(50, 186, 520, 30), Qt::AlignLeft | Qt::AlignVCenter, "Home trading");
    return image;
}

// The input panel's background, 315 x 417.
QImage Panel() {
    QImage image(315, 417, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient field(0, 0, 0, 417);
    field.setColorAt(0, QColor(0x13, 0x15, 0x1B));
    field.setColorAt(1, QColor(0x0C, 0x0D, 0x10));
    p.fillRect(image.rect(), field);
    p.fillRect(0, 0, 1, 417, QColor(0x24, 0x28, 0x36));
    return image;
}

// A close box: a cross in `ink` on `face` (transparent when invalid), `size` square or wide.
QImage CloseBox(int width, int height, QColor face, QColor ink) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (face.isValid()) p.fillRect(image.rect(), face);
    const double arm = std::min(width, height) * 0.22, cx = width / 2.0, cy = height / 2.0;
    p.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(cx - arm, cy - arm), QPointF(cx + arm, cy + arm));
    p.drawLine(QPointF(cx - arm, cy + arm), QPointF(cx + arm, cy - arm));
    return image;
}

// The launcher's icon, 48 x 48: the product's initial on its blue.
QImage AppIcon() {
    QImage image(48, 48, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x14, 0x97, 0xF5));
    p.drawRoundedRect(QRectF(2, 2, 44, 44), 9, 9);
    p.fillRect(QRectF(12, 36, 14, 3), QColor(0xB4, 0x15, 0x60));
    p.setPen(QColor(255, 255, 255));
    p.setFont(Face(30, QFont::Bold));
    p.drawText(QRect(2, 0, 44, 44), Qt::AlignCenter, "Q");
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: draw_artwork SOURCE_TREE\n");
        return 2;
    }
    QApplication app(argc, argv);
    QFont::insertSubstitutions("Kib Text", {"Loma", "LexiGulim"});
    const std::string tree = argv[1];
    const std::string launcher = tree + "/QBStarter/res/QBStarter/png/";
    const std::string frame = tree + "/QBMain/res/QBMain/png/";
    bool ok = Save(Banner(), launcher + "663.png") && Save(Panel(), launcher + "620.png");
    // The launcher's close box: normal, hover, pressed.
    ok = ok && Save(CloseBox(30, 30, QColor(), QColor(0x99, 0x99, 0x99)), launcher + "648.png") &&
         Save(CloseBox(30, 30, QColor(0x2C, 0x30, 0x4A), QColor(255, 255, 255)), launcher + "649.png") &&
         Save(CloseBox(30, 30, QColor(0xB4, 0x15, 0x60), QColor(255, 255, 255)), launcher + "650.png");
    // The launcher's window icon (the icon of its program file on Windows).
    ok = ok && Save(AppIcon(), tree + "/QBStarter/res/QBStarter/icon/129.png");
    // The main frame's close box on its green caption: normal, hover, pressed.
    ok = ok && Save(CloseBox(36, 20, QColor(0xB4, 0x15, 0x60), QColor(255, 255, 255)), frame + "1.png") &&
         Save(CloseBox(36, 20, QColor(0xE8, 0x11, 0x23), QColor(255, 255, 255)), frame + "2.png") &&
         Save(CloseBox(36, 20, QColor(26, 131, 57), QColor(255, 255, 255)), frame + "3.png");
    return ok ? 0 : 1;
}
