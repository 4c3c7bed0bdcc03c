// Every constant of the person counter: first those in which the console
// profile (640x480) and the library profile (320x240) differ, then those both
// profiles share. The steps read their numbers from here only.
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

// ==== Shared by both profiles ================================================

// ---- Head candidates and floor depth ----------------------------------------
// A head stands at least this far above the row's floor depth.
constexpr int kHeadAboveFloor = 600;
constexpr int kNearestCandidate = 100;  // nearer samples are noise
constexpr int kFloorNear = 2000;        // floor samples lie strictly between these
constexpr int kFloorFar = 3000;
constexpr int kLeastCandidates = 6;
constexpr int kLeastFloorSamples = 50;
constexpr int kLeastRowSamples = 6;  // a row's floor depth needs more than 5 samples

// ---- Coarse head box --------------------------------------------------------
constexpr unsigned short kMarker = 11;  // border of a head found earlier in the frame
constexpr int kNearMargin = 200;        // nearer than head depth - 200: near sample
constexpr int kFarMargin = 150;         // farther than head depth + 150: far sample
constexpr int kNearStops = 3;           // a scan stops when a count exceeds these
constexpr int kFarStops = 2;
constexpr int kScanStep = 2;
constexpr int kUpwardOffset = 5;  // upward and leftward scans start this far from the seed
constexpr int kLeastHeight = 20;
constexpr int kLeastWidth = 30;
constexpr int kRecentreDepthJump = 400;

// ---- Edge search ------------------------------------------------------------
constexpr int kMeasuringRows = 9;
constexpr int kRightRank = 6;       // 7th smallest of the nine right edges
constexpr int kLeftRank = 2;        // 3rd smallest of the nine left edges
constexpr int kStep = 2;            // column and row step of the searches
constexpr int kPartnerOffset = 10;  // row compared with the row 10 further out
constexpr int kTopRowLimit = 10;    // the upward search stays below this row
constexpr int kSteepProduct = 10000;

// ---- Head box refinement ----------------------------------------------------
constexpr int kColumnMargin = 500;      // edge columns: deeper than head + 500 ...
constexpr int kColumnFloorGap = 500;    // ... or than floor - 500
constexpr int kRowMargin = 700;         // edge rows: deeper than head + 700 ...
constexpr int kRowFloorGap = 300;       // ... or than floor - 300
constexpr int kThinBoxWidth = 35;       // a thin coarse box ...
constexpr int kThinMeasuredWidth = 40;  // ... whose edges are this close is no head
constexpr double kNarrowedShare = 1.25;
constexpr double kTrackCoverShare = 0.6;
constexpr double kBackgroundShare = 0.6;
constexpr int kBackgroundCentreOffset = 8;
constexpr int kLeastTrackBoxes = 3;

// ---- Head box table ---------------------------------------------------------
constexpr double kCoveredShare = 0.6;       // coarse box already found
constexpr double kReplacedShare = 0.85;     // fine box replaces an earlier one
constexpr int kSameHeadDepth = 160;         // closer depths: keep the new centre
constexpr double kTallOffsetShare = 0.6;    // tall earlier box with a distant centre
constexpr double kMuchLargerShare = 1.5;    // new box much larger than the replaced one
constexpr int kCandidateColumnMargin = 10;  // candidate removal beside a head box

// ---- Tracking ---------------------------------------------------------------
constexpr int kTrackKeptAfterCut = 30;
constexpr double kNoMatchScore = -40.0;  // never chosen
constexpr double kMatchLeastOverlap = 0.25;
constexpr double kLineRatioStart = 0.35;
constexpr double kLineRatioCap = 0.65;  // the count reads it too
constexpr double kNarrowedRaise = 0.07;
constexpr double kTallShape = 1.25;  // height over width of a still candidate
// A far jump still keeps an uncounted track found when the new box lies
// mostly inside its last one, the track was found last frame and has not
// been made hard to count.
constexpr int kFarKeepCoverPercent = 70;
constexpr int kFarKeepLostBelow = 2;
constexpr double kFarKeepRatioBelow = 0.5;
// Still test: at the side borders a longer history is watched with a looser
// step limit than in the middle of the image.
constexpr int kStillWindowBorder = 35;
constexpr int kStillWindowMiddle = 15;
constexpr int kStillStepBorder = 4;
constexpr int kStillStepMiddle = 3;
constexpr int kStillLeastBoxesMiddle = 6;
constexpr int kStillLookBack = 6;  // boxes whose row steps are summed

// ---- Line crossing count ----------------------------------------------------
// Track directions: up the image (counted in) and down (counted out).
constexpr int kUp = 1;
constexpr int kDown = 2;
constexpr double kJumpMark = 0.652;  // just above the cap: marks a jumped track
constexpr double kNarrowRaise = 0.05;
constexpr double kStallEase = 0.001;
constexpr double kRatioFloorForEase = 0.45;
constexpr double kRatioEase = 0.05;
constexpr double kEndLineFar = 0.65;
constexpr double kEndLineNear = 0.5;
constexpr double kTravelAllowance = 0.3;  // travel share that leaves the end line far
constexpr int kTurnSteps = 6;
constexpr double kTallJumpShape = 1.5;  // height over width of a suspicious jumped box
constexpr int kCrowdSeeds = 3;

// ---- Drawing (console) ------------------------------------------------------
constexpr int kMaxThickness = 32767;  // the drawing calls refuse thicker lines

}  // namespace profile
