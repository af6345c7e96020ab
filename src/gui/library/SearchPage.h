#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class SearchPage;
}

namespace trevano {

// The contents of the main window's search page: the file list and the search form.
// Behaviour lives in LibraryController.
class SearchPage : public QWidget {
    Q_OBJECT
public:
    explicit SearchPage(QWidget* parent = nullptr);
    ~SearchPage() override;

    Ui::SearchPage& ui() { return *ui_; }

private:
    std::unique_ptr<Ui::SearchPage> ui_;
};

} // namespace trevano
