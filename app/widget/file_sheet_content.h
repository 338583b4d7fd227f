#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>

namespace app {

// The content of the import sheet: a header with its title, hint and close cross, a divider,
// and one row per option. A tap on a row closes the sheet first and then hands the row's text
// to `onSelected`, with this content as the context.
class FileSheetContent : public QWidget {
    Q_OBJECT
public:
    using OnSelected = std::function<void(const QString& option, QWidget* context)>;

    FileSheetContent(QStringList options, OnSelected onSelected, QWidget* parent = nullptr);

    const QStringList options;
    const OnSelected onSelected;

    QWidget* closeButton() const { return _closeButton; }
    QWidget* row(int index) const;

private:
    void choose(const QString& option);

    QWidget* _closeButton = nullptr;
    QList<QWidget*> _rows;
};

}  // namespace app
