#pragma once

#include "core/library/LibraryAddress.h"
#include "gui/app/AppState.h"
#include "gui/common/SkinLibrary.h"
#include "gui/library/LibraryController.h"
#include "gui/library/LibrarySetting.h"
#include "gui/library/SearchPage.h"

#include "ScriptedUserDialogs.h"

#include <QString>

#include <memory>

namespace trevano::test {

// The search page and what its LibraryController is made with, for tests that drive the
// controller through the page. A test class derives from it, makes the parts in init()
// and removes them in cleanup(), so no test sees what another left.
class SearchPageFixture {
protected:
    // Dialogs that answer from a script, the skin at skin_path (none there: the built-in
    // look), a fresh state; no controller yet.
    void makeSearchPage(const QString& skin_path) {
        dialogs_ = std::make_unique<ScriptedUserDialogs>();
        skin_ = std::make_unique<SkinLibrary>(skin_path, *dialogs_);
        page_ = std::make_unique<SearchPage>();
        state_ = {};
    }

    // A controller in place of the one before, with its library at database_path.
    void makeController(const QString& database_path, SampleRecordReader reader) {
        controller_.reset();
        controller_ = std::make_unique<LibraryController>(*page_, *dialogs_, *skin_, state_, database_path,
                                                          std::move(reader));
    }

    // The setting that reads the library at address (a file's path or a server's URL), with
    // file_path as this computer's library file.
    static LibrarySetting settingFor(const QString& address, const QString& file_path) {
        LibrarySetting setting;
        setting.file_path = file_path;
        if (LibraryAddress::looksLikeServer(address)) {
            setting.store = LibraryStoreChoice::Server;
            setting.server_url = address;
        } else {
            setting.file_path = address;
        }
        return setting;
    }

    // The controller goes first: it works on the page, the skin and the dialogs.
    void removeSearchPage() {
        controller_.reset();
        page_.reset();
        skin_.reset();
        dialogs_.reset();
    }

    std::unique_ptr<ScriptedUserDialogs> dialogs_;
    std::unique_ptr<SkinLibrary> skin_;
    std::unique_ptr<SearchPage> page_;
    AppState state_;
    std::unique_ptr<LibraryController> controller_;
};

} // namespace trevano::test
