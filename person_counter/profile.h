// Every constant in which the console profile (640x480) and the library
// profile (320x240) of the person counter differ. The steps read their
// numbers from here only; constants that both profiles share stay with the
// step that uses them.
#pragma once

namespace profile {

#if defined(PERSON_COUNTER_CONSOLE)
constexpr bool kConsole = true;
#else
constexpr bool kConsole = false;
#endif

template <typename T>
constexpr T pick(T console, T library) {
    return kConsole ? console : library;
}

// ---- Image -----------------------------------------------------------------
constexpr int kWidth = pick(640, 320);
constexpr int kHeight = pick(480, 240);
constexpr int kPixels = kWidth * kHeight;
constexpr int kLastRow = kHeight - 1;
constexpr int kLastCol = kWidth - 1;

// Console input: samples above this become 0, all others are doubled.
constexpr int kInputLimit = 2000;

// ---- Table sizes -----------------------------------------------------------
constexpr int kTrackSlots = pick(100, 50);
constexpr int kHeadRectTable = pick(100, 50);
constexpr int kHeadRectsStored = pick(99, 49);
constexpr int kSeedCapacity = pick(10000, 1000);
constexpr int kCandidateCapacity = pick(100000, 10000);
constexpr int kTrackCapacity = 300;  // entries of every track sequence
constexpr int kGroundSlots = 24;     // floor samples kept per sampled row

// ---- Floor depth -----------------------------------------------------------
constexpr int kGroundStart = pick(2500, 2400);
// Console: ground = (2 * mean + 8 * old) / 10; library: ground = mean.
constexpr bool kGroundWeighted = kConsole;
// Sampled grid: rows 1, 16, ... below the last row; columns 1, 16, ... below
// the last column, then the last column itself.
constexpr int kGridStart = 1;
constexpr int kGridStep = 15;

// ---- Head detection ----------------------------------------------------------
constexpr int kRecentreStop = pick(6, 9);
constexpr int kCoarseBottomBound = pick(475, 235);
constexpr int kCoarseBottomDefault = pick(480, 240);
constexpr int kCoarseRightBound = pick(635, 315);
constexpr int kCoarseRightDefault = pick(640, 320);
constexpr int kShrinkInnerFirst = pick(91, 45);  // marker shrink 0.5 inside, 0.75 outside
constexpr int kShrinkInnerLast = pick(548, 274);
constexpr int kCoarseMinWidthNearStop = pick(80, 40);
// Central columns (inclusive) and the side bands outside them.
constexpr int kCentralFirst = pick(128, 64);
constexpr int kCentralLast = pick(512, 256);
constexpr int kSetBarBottomClip = pick(479, 239);
constexpr int kReplacedBoxWidthLimit = pick(213, 106);
// Candidate removal around a head box / a background box.
constexpr int kDelTopBand = pick(96, 48);
constexpr int kDelBottomBand = pick(384, 192);
constexpr int kDelBgTopBand = pick(120, 60);
constexpr int kDelBgBottomBand = pick(360, 180);
constexpr int kDelTopOpen = -1;
constexpr int kDelBottomOpen = kHeight + 1;

// ---- Head box refinement -----------------------------------------------------
constexpr bool kFineColumnGate = kConsole;  // seeds left of 64 or right of 576 fail
constexpr int kFineGateFirst = 64;
constexpr int kFineGateLast = 576;
constexpr int kFineMaxHeightSide = pick(288, 144);
constexpr bool kFineHeightCap = kConsole;
constexpr int kFineMaxHeight = 384;
constexpr int kNarrowedCoarseWidth = pick(160, 80);
constexpr int kColSearchRight = pick(576, 288);
constexpr int kColSearchLeft = pick(64, 32);
constexpr int kColLeftNeutral = pick(640, 320);
constexpr int kRowSearchColClip = pick(640, 320);
constexpr int kRowSearchBottomClip = pick(479, 239);
constexpr int kRowSearchDownBound = pick(470, 230);
// Library profile: fixed focal length y and principal row of the perspective factor.
constexpr int kLibraryFy = 318;
constexpr int kLibraryCy = 236;

// ---- Tracking ---------------------------------------------------------------
constexpr int kStillBorderLeft = pick(64, 32);
constexpr int kStillBorderRight = pick(576, 288);
constexpr int kLostFramesLimit = pick(2, 1);  // removed when lost_frames exceeds it
constexpr int kLostMinBoxes = 4;
constexpr int kMiddleRow = kHeight / 2;
constexpr int kMiddleBand = pick(80, 40);  // |centre row - middle row| below this
constexpr int kFarJumpRows = pick(240, 120);
constexpr int kFarJumpCols = pick(448, 224);
constexpr int kNearRows = pick(120, 60);

// ---- Line crossing count -------------------------------------------------------
constexpr int kDirectionDeadBand = pick(60, 30);
constexpr int kCountHeight = kHeight;
constexpr int kLeastTravel = pick(96, 48);
constexpr int kStartBandDown = pick(192, 96);  // downward: start row below
constexpr int kStartBandUp = pick(288, 144);   // upward: start row above
constexpr int kTravelBeyond = pick(168, 84);
constexpr int kJumpRows = pick(120, 60);
constexpr int kSeedWindowRows = pick(68, 34);
constexpr int kSeedWindowCols = pick(91, 45);
constexpr int kSeedWindowBottom = kHeight;
constexpr int kSeedWindowRight = kWidth;
constexpr int kNarrowWidth = pick(256, 128);
constexpr int kNarrowTravel = pick(336, 168);
constexpr int kNarrowRightEdge = pick(160, 80);  // col + width at least
constexpr int kNarrowLeftCol = pick(480, 240);   // col at most
constexpr int kStallRows = pick(24, 12);
constexpr int kStallCols = pick(37, 18);

}  // namespace profile
