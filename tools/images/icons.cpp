// SPDX-License-Identifier: GPL-3.0-or-later
// Icon buttons, return arrows and message-box pictures.
#include <QColor>
#include <QPainterPath>

#include "canvas.h"
#include "pictures.h"

namespace pics {
namespace {

// Draws the button icons, the return arrow and the round message-box badges, each on a fresh
// square canvas. Most button icons are single glyphs of the icon font, painted once per colour
// from a table of stems; the spectrum icon is built as a path instead and has an extra lit state.
// The set is returned as pairs of file name and picture, while the arrow and the badges come back
// as bare pictures.
constexpr int kIconSide = 64;  // 32 × 32 on screen
constexpr qreal kIconEm = 64;  // Material icons fill their em box on a 24-unit grid

// A spectrum of harmonics: axes and peaks of falling height, on the 24-unit grid of
// the Material icons so that it matches the other buttons.
QPainterPath spectrumPath(qreal unit, QPointF origin) {
    QPainterPath path;
    auto rect = [&](qreal x, qreal y, qreal w, qreal h) {
        path.addRect(QRectF(origin.x() + x * unit, origin.y() + y * unit, w * unit, h * unit));
    };
    // The two axes overlap in the bottom left corner. Under the path's default odd-even rule that
    // corner would be left unfilled, which is why the path is simplified into one outline before
    // it is returned.
    rect(2, 2.5, 2.5, 19.5);  // vertical axis
    rect(2, 19.5, 20, 2.5);   // horizontal axis
    const qreal heights[] = {15, 10.5, 7, 4};
    // The peaks stand on the top edge of the horizontal axis at y = 19.5 and start at x = 6.8,
    // 10.7, 14.6 and 18.5. The last one ends at 21.4, just before the axis ends at 22.
    for (int i = 0; i < 4; ++i) rect(6.8 + 3.9 * i, 19.5 - heights[i], 2.9, heights[i]);
    return path.simplified();
}

QImage glyphIcon(char16_t codepoint, const QColor& colour) {
    QImage image = newCanvas(kIconSide, kIconSide);
    QPainter p;
    beginPainting(p, image);
    drawIcon(p, codepoint, kIconEm, QPointF(kIconSide / 2.0, kIconSide / 2.0), colour);
    return image;
}

// The colour counts only in the normal state; the lit one uses its own fixed colours.
QImage spectrumIcon(const QColor& colour, bool active) {
    QImage image = newCanvas(kIconSide, kIconSide);
    QPainter p;
    beginPainting(p, image);
    p.setPen(Qt::NoPen);
    if (active) {
        // The lit state: a filled tile in the accent colour with a white glyph.
        p.setBrush(kAccent);
        p.drawRoundedRect(QRectF(1, 1, kIconSide - 2, kIconSide - 2), 12, 12);
        p.setBrush(kWhite);
        // At 0.78 of full size a grid unit is 2.08 pixels, so the glyph spans about 11.7 to 53.3
        // across and 11.7 to 52.3 down. The offset thus centres it on the tile.
        p.drawPath(spectrumPath(kIconSide / 24.0 * 0.78, QPointF(7.5, 6.5)));
    } else {
        p.setBrush(colour);
        p.drawPath(spectrumPath(kIconSide / 24.0, QPointF(0, 0)));
    }
    return image;
}

// A round badge with a white picture, for the white message boxes.
QImage badge(const QColor& fill, char16_t codepoint, qreal em) {
    constexpr int side = 128;
    QImage image = newCanvas(side, side);
    QPainter p;
    beginPainting(p, image);
    p.setPen(Qt::NoPen);
    QLinearGradient gradient(0, 0, 0, side);
    gradient.setColorAt(0, fill.lighter(118));
    gradient.setColorAt(1, fill.darker(108));
    p.setBrush(gradient);
    p.drawEllipse(QRectF(4, 4, side - 8, side - 8));
    drawIcon(p, codepoint, em, QPointF(side / 2.0, side / 2.0), kWhite);
    return image;
}

}  // namespace

QList<NamedImage> iconSet() {
    // Each stem yields a white and a green file; red adds a third one.
    struct Stem {
        const char* name;
        char16_t codepoint;
        bool red;
    };
    const Stem stems[] = {
        {"dossier_ouvert", glyph::kFolderOpen, true},
        {"micro", glyph::kMic, true},
        {"note", glyph::kMusicNote, true},
        {"parametre", glyph::kSettings, true},
        {"sauvegarder", glyph::kSave, true},
        {"haut_parleur", glyph::kVolumeUp, true},
        {"agrandir", glyph::kOpenInFull, false},
        {"reduire", glyph::kCloseFullscreen, false},
        {"tableau", glyph::kTableChart, true},
        {"principe", glyph::kHelpOutline, false},
        {"proposer", glyph::kSettingsEthernet, false},
        {"mesures", glyph::kFunctions, false},
    };
    QList<NamedImage> out;
    for (const Stem& s : stems) {
        const QString stem = QString::fromLatin1(s.name);
        out.append({stem + "_blanc.png", glyphIcon(s.codepoint, kWhite)});
        out.append({stem + "_vert.png", glyphIcon(s.codepoint, kGreen)});
        if (s.red) out.append({stem + "_rouge.png", glyphIcon(s.codepoint, kRed)});
    }
    out.append({"spectre_blanc.png", spectrumIcon(kWhite, false)});
    out.append({"spectre_vert.png", spectrumIcon(kGreen, false)});
    out.append({"spectre_actif.png", spectrumIcon(kWhite, true)});
    return out;
}

QImage returnArrow(bool hover) {
    constexpr int side = 96;
    QImage image = newCanvas(side, side);
    QPainter p;
    beginPainting(p, image);
    const QRectF disc(4, 4, side - 8, side - 8);
    if (hover) {
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen.lighter(125));
        p.drawEllipse(disc);
        drawIcon(p, glyph::kArrowBack, 64, QPointF(side / 2.0, side / 2.0), kBackground);
    } else {
        p.setPen(QPen(kGreen, 5));
        p.setBrush(Qt::NoBrush);
        // The pen is centred on the outline, so insetting by half its width of 5 gives the ring
        // the same outer edge as the filled hover disc.
        p.drawEllipse(disc.adjusted(2.5, 2.5, -2.5, -2.5));
        drawIcon(p, glyph::kArrowBack, 64, QPointF(side / 2.0, side / 2.0), kWhite);
    }
    return image;
}

// The largest em box, 84, has a diagonal of about 119 and so still fits in the badge's disc, 120
// wide.
QImage questionPicture() { return badge(kBlue, glyph::kQuestionMark, 84); }
QImage recordingPicture() { return badge(kRed, glyph::kMic, 80); }
QImage listeningPicture() { return badge(kGreen, glyph::kVolumeUp, 76); }
QImage savePicture() { return badge(kBlue, glyph::kSave, 72); }

}  // namespace pics
