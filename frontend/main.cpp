#include "frontend/app.h"

int main() { return run_rangebench(); }
