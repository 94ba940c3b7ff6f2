#include "plots/figures.hpp"

#include <QPainter>
#include <QBuffer>

#include "platform/errors.hpp"
#include "platform/file_io.hpp"
#include "platform/qimage_canvas.hpp"
#include "platform/qt_text.hpp"
#include "plots/plots.hpp"
#include "plots/run_drawing.hpp"

namespace arbolab {
namespace {

class OffscreenGraph : public GraphView {
public:
    QImage indices{FIGURE_WIDTH, FIGURE_HEIGHT, QImage::Format_RGB32};
    QImage rates{FIGURE_WIDTH, FIGURE_HEIGHT, QImage::Format_RGB32};
    StatLabel label1{"Correlation", clBlack}, label2{"synchronicity", clBlack};

    OffscreenGraph() {
        indices.fill(Qt::white);
        rates.fill(Qt::white);
    }
    Canvas& image1() override { return canvas1_; }
    Canvas& image2() override { return canvas2_; }
    void showGraph() override {}
    void setLabel1(const StatLabel& l) override { label1 = l; }
    void setLabel2(const StatLabel& l) override { label2 = l; }

private:
    QImageCanvas canvas1_{indices}, canvas2_{rates};
};

// The labels of the graph window lie over the plot at these corners.
void drawLabel(QImage& image, int left, int top, const StatLabel& label) {
    QPainter p(&image);
    p.setPen(toQColor(label.colour));
    const QFontMetrics m(p.font());
    p.drawText(QPoint(left, top + m.ascent()), toQ(label.caption));
}

// A figure's name, right-aligned against its label as the window has it.
void drawName(QImage& image, LabelPlace at, const char* name) {
    QPainter p(&image);
    p.setPen(Qt::black);
    const QFontMetrics m(p.font());
    p.drawText(QRect(at.left - FIGURE_NAME_WIDTH - 4, at.top, FIGURE_NAME_WIDTH, m.height()),
               Qt::AlignRight | Qt::AlignTop, QString::fromLatin1(name));
}

// Encoded in memory, then written whole or not at all like every result file.
void savePng(const QImage& image, const std::string& path) {
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        throw InputOutputError("Cannot write file \"" + path + "\": the image could not be encoded");
    writeFileAtomically(path, std::string_view(png.constData(), static_cast<std::size_t>(png.size())));
}

}  // namespace

std::vector<std::string> writeFigures(RunState& state, const std::string& dir) {
    OffscreenGraph graph;
    calculationDraw(graph, state);
    drawLabel(graph.indices, CORRELATION_LABEL.left, CORRELATION_LABEL.top, graph.label1);
    drawLabel(graph.indices, SYNCHRONICITY_LABEL.left, SYNCHRONICITY_LABEL.top, graph.label2);
    drawName(graph.indices, CORRELATION_LABEL, CORRELATION_NAME);
    drawName(graph.indices, SYNCHRONICITY_LABEL, SYNCHRONICITY_NAME);
    if (!createDirectories(dir)) throw InputOutputError("Cannot create folder \"" + dir + "\"");
    const std::string base = dir.empty() || dir.back() == '/' ? dir : dir + "/";
    std::vector<std::string> paths{base + "indices.png", base + "rates.png"};
    savePng(graph.indices, paths[0]);
    savePng(graph.rates, paths[1]);
    return paths;
}

}  // namespace arbolab
