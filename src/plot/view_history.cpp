// SPDX-License-Identifier: GPL-3.0-or-later
#include "plot/view_history.h"

#include <algorithm>

void ViewHistory::clear() {
    m_views.clear();
    m_pos = -1;
}

void ViewHistory::recordHomeIfEmpty(const PlotView& shown) {
    if (m_views.empty()) push(shown);
}

void ViewHistory::push(const PlotView& view) {
    if (m_pos >= 0 && m_views[m_pos] == view) return;
    // Keeps views 0 to m_pos; at m_pos -1 that is none. With four views and m_pos 1, two stay and
    // the new one lands at index 2.
    m_views.resize(m_pos + 1);
    m_views.push_back(view);
    m_pos = size() - 1;
}

std::optional<PlotView> ViewHistory::back() {
    if (m_views.empty()) return std::nullopt;
    m_pos = std::max(m_pos - 1, 0);
    return m_views[m_pos];
}

std::optional<PlotView> ViewHistory::forward() {
    if (m_views.empty()) return std::nullopt;
    m_pos = std::min(m_pos + 1, size() - 1);
    return m_views[m_pos];
}

std::optional<PlotView> ViewHistory::home() {
    if (m_views.empty()) return std::nullopt;
    // A copy, since push() may reallocate m_views and leave a reference dangling. When the current
    // view already equals home, push() changes nothing.
    const PlotView homeView = m_views.front();
    push(homeView);
    return homeView;
}

std::optional<PlotView> ViewHistory::current() const {
    if (m_views.empty()) return std::nullopt;
    return m_views[m_pos];
}
