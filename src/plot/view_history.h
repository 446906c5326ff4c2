// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <vector>

// The limits of both axes of a graph.
struct PlotView {
    double xLower = 0.0;
    double xUpper = 0.0;
    double yLower = 0.0;
    double yUpper = 0.0;

    bool operator==(const PlotView&) const = default;
};

// Navigation history of a graph toolbar: recorded views and a current position.
// - clear() empties it; the first pan or zoom afterwards calls recordHomeIfEmpty()
//   with the view shown at that moment, which becomes the home view;
// - each completed pan or zoom push()es its new view, dropping the views ahead;
// - back()/forward() step through the views and stop at either end;
// - home() records the home view again as the newest view (so back() then returns
//   to the view that was shown before) and returns it;
// - with an empty history back(), forward() and home() return nothing.
class ViewHistory {
public:
    void clear();
    bool isEmpty() const { return m_views.empty(); }
    int size() const { return static_cast<int>(m_views.size()); }
    // Index of the current view, -1 when empty.
    int position() const { return m_pos; }

    void recordHomeIfEmpty(const PlotView& shown);
    // A view equal to the current one is not recorded again, and the views ahead stay.
    void push(const PlotView& view);

    std::optional<PlotView> back();
    std::optional<PlotView> forward();
    std::optional<PlotView> home();
    std::optional<PlotView> current() const;

private:
    std::vector<PlotView> m_views;
    int m_pos = -1;
};
