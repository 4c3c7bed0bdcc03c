// The frame-rate ticker: a thread that flags each elapsed second.
#pragma once

// Runs until `ticker_running` reads false; sets `second_elapsed` whenever at
// least 1000 ms have passed since it last did.
void fps_ticker();
