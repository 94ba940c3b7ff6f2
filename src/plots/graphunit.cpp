#include "plots/graphunit.hpp"

#include <QResizeEvent>

#include "platform/qimage_canvas.hpp"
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

}  // namespace

TGraphform::TGraphform(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("Graphform"));
    setWindowTitle(QStringLiteral("Graphform"));
    setGeometry(330, 342, 1153, 749);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setGeometry(0, 0, 1153, 749);

    auto* page1 = new FillingPage;
    TabSheet1 = page1;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    TabSheet1->resize(1145, 723);
    Image1 = new ImageControl(TabSheet1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 1145, 723);
    page1->filler = Image1;
    Label1 = figureLabel(TabSheet1, "Label1", "Correlation", QRect(552, 40, 53, 13));
    Label2 = figureLabel(TabSheet1, "Label2", "synchronicity", QRect(552, 72, 63, 13));

    auto* page2 = new FillingPage;
    TabSheet2 = page2;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    TabSheet2->resize(1145, 723);
    Image2 = new ImageControl(TabSheet2);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(0, 0, 1145, 723);
    page2->filler = Image2;

    PageControl1->addTab(TabSheet1, QStringLiteral("Tree-ring growth indices"));
    PageControl1->addTab(TabSheet2, QStringLiteral("Growth rates"));
    PageControl1->setCurrentIndex(0);
}

void TGraphform::resizeEvent(QResizeEvent* event) {
    PageControl1->setGeometry(QRect(QPoint(0, 0), event->size()));
}

void TGraphform::showGraph() {
    show();
    raise();
    activateWindow();
}

void showStatLabel(QLabel& label, const StatLabel& stat) {
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, toQColor(stat.colour));
    label.setPalette(palette);
    label.setText(toQ(stat.caption));
    label.adjustSize();
}

void TGraphform::setLabel1(const StatLabel& correlation) { showStatLabel(*Label1, correlation); }
void TGraphform::setLabel2(const StatLabel& synchronicity) { showStatLabel(*Label2, synchronicity); }

}  // namespace arbolab
