/*
 * Puts a player page into a shown window and finds its state object, through which a test asks
 * what the video area holds right now.
 */
#pragma once

// A 600 × 800 window holding the player page, and the page's state to look into.
#include <toolkit/circular_progress_indicator.h>
#include <toolkit/texture_view.h>

#include <QWidget>

#include "widget/video_player_page.h"

namespace testing_support {

struct PageWindow {
    // Parent of the page, so destroying this struct also takes the page down.
    QWidget window;
    app::detail::VideoPlayerPageState* state = nullptr;
    PageWindow() {
        window.resize(600, 800);
        auto* page = new app::VideoPlayerPage(&window);
        page->setGeometry(window.rect());
        state = page->findChild<app::detail::VideoPlayerPageState*>();
        window.show();
    }
    // Searches afresh on each call, because an open replaces the area's content.
    template <typename T>
    T* find() const {
        return state->videoArea()->findChild<T*>();
    }
    bool showsProgress() const { return find<toolkit::CircularProgressIndicator>() != nullptr; }
    toolkit::TextureView* video() const { return find<toolkit::TextureView>(); }
};

}  // namespace testing_support
