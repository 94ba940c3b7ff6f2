#include "plots/figure_render.hpp"

#include <QBuffer>
#include <QHashSeed>
#include <QFont>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QSvgGenerator>

#include <ctime>

#include "platform/errors.hpp"
#include "platform/qt_text.hpp"

namespace arbolab {
namespace {

// Drawing units: a tenth of a millimetre, at 254 dots per inch.
constexpr double UNITS_PER_MM = 10;
constexpr int DOTS_PER_INCH = 254;

QColor qcolour(Rgb c, double opacity = 1) { return QColor(c.r, c.g, c.b, static_cast<int>(opacity * 255 + 0.5)); }

QPolygonF polygon(const Points& points) {
    QPolygonF p;
    for (const auto& [x, y] : points) p << QPointF(x * UNITS_PER_MM, y * UNITS_PER_MM);
    return p;
}

void paint(QPainter& p, const Figure& f) {
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRectF(0, 0, f.width * UNITS_PER_MM, f.height * UNITS_PER_MM), Qt::white);
    p.setPen(Qt::NoPen);
    for (const Figure::Box& b : f.boxes)
        p.fillRect(QRectF(b.x * UNITS_PER_MM, b.y * UNITS_PER_MM, b.w * UNITS_PER_MM, b.h * UNITS_PER_MM),
                   qcolour(b.fill, b.opacity));
    for (const Figure::Area& a : f.areas) {
        p.setBrush(qcolour(a.fill, a.opacity));
        p.drawPolygon(polygon(a.outline));
    }
    p.setBrush(Qt::NoBrush);
    for (const Figure::Line& l : f.lines) {
        QPen pen(qcolour(l.colour), l.width * UNITS_PER_MM);
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::RoundJoin);
        if (l.dashed) pen.setStyle(Qt::DashLine);
        p.setPen(pen);
        p.drawPolyline(polygon(l.points));
    }
    for (const Figure::Dot& d : f.dots) {
        if (d.hollow) {
            // The ring inside the dot's outline, a fifth of its radius wide.
            p.setPen(QPen(qcolour(d.colour), d.radius * 0.4 * UNITS_PER_MM));
            p.setBrush(Qt::NoBrush);  // a mark beneath shows through
            const double r = d.radius * 0.8 * UNITS_PER_MM;
            p.drawEllipse(QPointF(d.x * UNITS_PER_MM, d.y * UNITS_PER_MM), r, r);
        } else {
            p.setPen(Qt::NoPen);
            p.setBrush(qcolour(d.colour));
            p.drawEllipse(QPointF(d.x * UNITS_PER_MM, d.y * UNITS_PER_MM), d.radius * UNITS_PER_MM, d.radius * UNITS_PER_MM);
        }
    }
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::NoBrush);
    p.setPen(Qt::black);
    for (const Figure::Text& t : f.texts) {
        // One font on every machine: DejaVu Sans, from Debian's fonts-dejavu-core.
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSizeF(t.points);
        font.setBold(t.bold);
        p.setFont(font);
        const QString text = toQ(t.text);
        const double width = QFontMetricsF(font, p.device()).horizontalAdvance(text);
        const double shift = t.anchor == Figure::Anchor::Left ? 0 : t.anchor == Figure::Anchor::Centre ? width / 2 : width;
        p.save();
        p.translate(t.x * UNITS_PER_MM, t.y * UNITS_PER_MM);
        if (t.vertical) p.rotate(-90);
        p.drawText(QPointF(-shift, 0), text);
        p.restore();
    }
}

// Qt's PDF engine lists the fonts of a page in the order of a hash table,
// which a random seed orders anew in every process: two identical figures
// would differ in their bytes. The seed is fixed while a PDF is drawn.
class FixedHashSeed {
public:
    FixedHashSeed() { QHashSeed::setDeterministicGlobalSeed(); }
    ~FixedHashSeed() { QHashSeed::resetRandomGlobalSeed(); }
};

// The creation date Qt wrote ("/CreationDate (D:YYYYMMDDHHmmSSZ)", the
// time of drawing) replaced by the figure's own, in as many bytes, so no
// offset of the file moves.
void setCreationDate(QByteArray& pdf, long long seconds) {
    if (seconds < 0) return;
    const QByteArray key("/CreationDate (D:");
    const qsizetype at = pdf.indexOf(key);
    if (at < 0) return;
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm utc{};
    if (!gmtime_r(&t, &utc)) return;
    char date[32];
    const std::size_t n = std::strftime(date, sizeof date, "%Y%m%d%H%M%SZ", &utc);
    const qsizetype start = at + key.size();
    if (n != 15 || pdf.size() < start + 15 || pdf.at(start + 14) != 'Z') return;
    for (std::size_t k = 0; k < n; ++k) pdf[start + static_cast<qsizetype>(k)] = date[k];
}

}  // namespace

std::string renderFigure(const Figure& figure, FigureFormat format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const QSizeF units(figure.width * UNITS_PER_MM, figure.height * UNITS_PER_MM);
    if (format == FigureFormat::Svg) {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setResolution(DOTS_PER_INCH);
        svg.setSize(units.toSize());
        svg.setViewBox(QRectF(QPointF(0, 0), units));
        svg.setTitle(toQ(figure.name));
        svg.setDescription(QStringLiteral("Arbolab"));
        QPainter p(&svg);
        paint(p, figure);
    } else {
        const FixedHashSeed fixedSeed;
        QPdfWriter pdf(&buffer);
        pdf.setResolution(DOTS_PER_INCH);
        pdf.setPageSize(QPageSize(QSizeF(figure.width, figure.height), QPageSize::Millimeter));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        pdf.setTitle(toQ(figure.name));
        pdf.setCreator(QStringLiteral("Arbolab"));
        QPainter p(&pdf);
        paint(p, figure);
    }
    buffer.close();
    if (format == FigureFormat::Pdf) setCreationDate(bytes, figure.createdAt);
    if (bytes.isEmpty()) throw InputOutputError("The figure \"" + figure.name + "\" could not be drawn");
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace arbolab
