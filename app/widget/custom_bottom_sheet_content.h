#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "lessons/file_data_model.h"

class QListView;

namespace app {

// The records sheet's content: a header ("播放记录", "长按删除", a close cross), a divider and
// one row per entry ("#1", "#2", … with the base name). It shows exactly the list it was given
// and never reloads it. A tap on a row closes the sheet, then calls onItemTap; a long press
// calls onItemLongPress and the sheet stays open.
class CustomBottomSheetContent : public QWidget {
    Q_OBJECT
public:
    using Action = std::function<void(const FileDataModel& entry)>;

    CustomBottomSheetContent(std::vector<FileDataModel> files, Action onItemTap, Action onItemLongPress,
                             QWidget* parent = nullptr);

    const std::vector<FileDataModel> files;
    const Action onItemTap;
    const Action onItemLongPress;

    static constexpr int kRowHeight = 56;

    QListView* list() const { return _list; }
    QWidget* closeButton() const { return _close; }

private:
    QListView* _list;
    QWidget* _close;
};

}  // namespace app
