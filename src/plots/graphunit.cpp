#include "plots/graphunit.hpp"

#include <QApplication>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QScreen>
#include <algorithm>

#include "platform/qimage_canvas.hpp"
#include "plots/graph_layout.hpp"
#include "platform/qt_text.hpp"

namespace arbolab {
namespace {

// Fills its tab: the image under it and the labels over it follow resizes.
class FillingPage : public QWidget {
public:
    using QWidget::QWidget;
    QWidget* filler = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override {
        if (filler) filler->setGeometry(QRect(QPoint(0, 0), event->size()));
    }
};

QLabel* figureLabel(QWidget* parent, const char* name, const char* caption, QRect geometry) {
    auto* label = new QLabel(QString::fromLatin1(caption), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(geometry);
    label->setAutoFillBackground(false);
    label->adjustSize();
    label->raise();
    return label;
}

// A tab filled by its image, at the design size until the window lays it out.
QWidget* imagePage(const char* name, const char* imageName, ImageControl*& image) {
    auto* page = new FillingPage;
    page->setObjectName(QString::fromLatin1(name));
    page->resize(FIGURE_WIDTH, FIGURE_HEIGHT);
    image = new ImageControl(page);
    image->setObjectName(QString::fromLatin1(imageName));
    image->setGeometry(0, 0, FIGURE_WIDTH, FIGURE_HEIGHT);
    page->filler = image;
    return page;
}

}  // namespace

TGraphform::TGraphform(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("Graphform"));
    setWindowTitle(QStringLiteral("Graphform"));
    setGeometry(330, 342, 1153, 749);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setGeometry(0, 0, 1153, 749);

    TabSheet1 = imagePage("TabSheet1", "Image1", Image1);
    Label1 = figureLabel(TabSheet1, "Label1", "Correlation", QRect(CORRELATION_LABEL.left, CORRELATION_LABEL.top, 53, 13));
    Label2 = figureLabel(TabSheet1, "Label2", "synchronicity", QRect(SYNCHRONICITY_LABEL.left, SYNCHRONICITY_LABEL.top, 63, 13));
    // A figure's name right-aligned against its left edge, so a bare
    // "0.162" or "51.66%" says what it is.
    const auto nameOf = [&](const char* name, const char* text, LabelPlace at) {
        QLabel* l = figureLabel(TabSheet1, name, text, QRect(at.left - FIGURE_NAME_WIDTH - 4, at.top, FIGURE_NAME_WIDTH, 16));
        l->setGeometry(at.left - FIGURE_NAME_WIDTH - 4, at.top, FIGURE_NAME_WIDTH, l->height());
        l->setAlignment(Qt::AlignRight | Qt::AlignTop);
        return l;
    };
    CorrelationName = nameOf("CorrelationName", CORRELATION_NAME, CORRELATION_LABEL);
    SynchronicityName = nameOf("SynchronicityName", SYNCHRONICITY_NAME, SYNCHRONICITY_LABEL);
    TabSheet2 = imagePage("TabSheet2", "Image2", Image2);

    PageControl1->addTab(TabSheet1, QStringLiteral("Tree-ring growth indices"));
    PageControl1->addTab(TabSheet2, QStringLiteral("Growth rates"));
    auto* corner = new QWidget(this);
    auto* row = new QHBoxLayout(corner);
    row->setContentsMargins(0, 0, 4, 0);
    ValuesBox = new QCheckBox(QStringLiteral("Values"), corner);
    ValuesBox->setObjectName(QStringLiteral("ValuesBox"));
    ValuesBox->setChecked(true);
    ValuesBox->setToolTip(QStringLiteral("The value of each point on the growth indices (every fifth year beyond 30 years)"));
    ExportButton = new QPushButton(QStringLiteral("Export figures\u2026"), corner);
    ExportButton->setObjectName(QStringLiteral("ExportButton"));
    row->addWidget(ValuesBox);
    row->addWidget(ExportButton);
    PageControl1->setCornerWidget(corner, Qt::TopRightCorner);
    connect(ValuesBox, &QCheckBox::toggled, this, [this] { redrawIndices(); });
    connect(ExportButton, &QPushButton::clicked, this, [this] {
        if (exportFigures) exportFigures();
    });
    PageControl1->setCurrentIndex(0);
}

void TGraphform::resizeEvent(QResizeEvent* event) {
    PageControl1->setGeometry(QRect(QPoint(0, 0), event->size()));
}

QRect placedInside(const QRect& frame, const QRect& available) {
    QRect placed = frame;
    if (placed.right() > available.right()) placed.moveRight(available.right());
    if (placed.bottom() > available.bottom()) placed.moveBottom(available.bottom());
    if (placed.left() < available.left()) placed.moveLeft(available.left());
    if (placed.top() < available.top()) placed.moveTop(available.top());
    return placed;
}

QRect placedBeside(const QRect& designed, const QRect& mainFrame, const QRect& available) {
    const QSize size = designed.size().boundedTo(available.size());
    const int right = available.right() - mainFrame.right(), left = mainFrame.left() - available.left();
    QRect placed(designed.topLeft(), size);
    if (right >= size.width()) {
        placed.moveTopLeft({mainFrame.right() + 1, mainFrame.top()});
    } else if (left >= size.width()) {
        placed.moveTopLeft({mainFrame.left() - size.width(), mainFrame.top()});
    } else if (std::max(left, right) >= READABLE_GRAPH_WIDTH) {
        placed.setWidth(std::max(left, right));
        placed.moveTopLeft({right >= left ? mainFrame.right() + 1 : available.left(), mainFrame.top()});
    } else if (right >= left) {
        // No room beside: against the screen's far edge, which leaves the
        // tuning panel's first column (the temperature bars) in view.
        placed.moveRight(available.right());
    } else {
        placed.moveLeft(available.left());
    }
    return placedInside(placed, available);
}

void TGraphform::placeOnScreen() {
    // The frame is known only once shown; the main window's, shown first,
    // stands in for it.
    QMargins frame;
    QScreen* screen = this->screen();
    QRect mainFrame;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible() && w->windowType() == Qt::Window) {
            const QRect outer = w->frameGeometry(), inner = w->geometry();
            frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                             outer.bottom() - inner.bottom());
            screen = w->screen();
            mainFrame = outer;
            break;
        }
    if (!screen) return;
    const QRect available = screen->availableGeometry();
    const QRect designed = geometry().marginsAdded(frame);
    const QRect outer = mainFrame.isValid() ? placedBeside(designed, mainFrame, available)
                                            : placedInside(QRect(designed.topLeft(), designed.size().boundedTo(available.size())), available);
    setGeometry(outer.marginsRemoved(frame));
}

void TGraphform::showGraph() {
    if (!placed_ && !isVisible()) {
        placeOnScreen();
        placed_ = true;
    }
    // In front, but the keyboard stays where the user is: a trackbar moved
    // with the arrow keys keeps it from one release to the next.
    setAttribute(Qt::WA_ShowWithoutActivating);
    show();
    raise();
}

namespace {

// The label of a figure: its caption in its own font colour.
void showStatLabel(QLabel& label, const StatLabel& stat) {
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, toQColor(stat.colour));
    label.setPalette(palette);
    label.setText(toQ(stat.caption));
    label.adjustSize();
}

}  // namespace

void TGraphform::setLabel1(const StatLabel& correlation) { showStatLabel(*Label1, correlation); }
void TGraphform::setLabel2(const StatLabel& synchronicity) { showStatLabel(*Label2, synchronicity); }

}  // namespace arbolab
