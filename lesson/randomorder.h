#pragma once

// Draws an integer from an inclusive range. The values come from the
// platform's uniform source through a buffer of earlier values shared by all
// generators: each draw takes a randomly chosen buffered value and puts a fresh
// one in its place, which loosens the link between consecutive draws.
//
// Not synchronised: the drill screens never draw from two threads at once.
class RandomIntGenerator {
public:
    static constexpr int BUFFER_SIZE = 101;

    RandomIntGenerator(int low, int high) : low(low), high(high) {}

    // From low to high inclusive, each equally likely; high when high < low.
    int draw() const;

private:
    static double nextRandom();

    int low;
    int high;
};
