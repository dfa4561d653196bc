#pragma once

// What the benchmark's parts share: running a program as a child and
// measuring it, comparing files, and summing up rounds.

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

std::size_t FromEnvironment(const char* Name, std::size_t Default);

// What one run of a program cost.
struct TCost {
    double CpuSeconds = 0;  // user + system, the process and its children
    double WallSeconds = 0;
    long PeakKb = 0;  // peak resident size seen while it ran (TChild::Watched)
    bool Ok = false;  // started and exited with 0
};

// A program run directly, without a shell, so that its CPU time is its own.
struct TChild {
    std::vector<std::string> Argv;
    std::string Input = "/dev/null";   // standard input
    std::string Output = "/dev/null";  // standard output, truncated; standard error goes nowhere
    // Whether to watch its peak resident size while it runs (a poll every
    // millisecond), which costs the benchmark CPU but not the child.
    bool Watched = false;
};
TCost Run(const TChild& Child);

// Runs Command with /bin/sh; its CPU time takes in everything the shell ran.
TCost RunShell(const std::string& Command);

std::string Quoted(const std::string& Text);

// Whether two files hold the same bytes, read a little at a time.
bool SameBytes(const std::string& A, const std::string& B);

// The median and range of ratios measured round by round.
struct TSpread {
    double Median = 0, Low = 0, High = 0;
};
TSpread SpreadOf(std::vector<double> Ratios);
// "0.97 (0.95-1.01)".
std::string Shown(const TSpread& Spread);

// What one part of the benchmark found: whether every check held, and its
// line of the closing summary.
struct TPartResult {
    bool Ok = false;
    std::string Summary;
};

// Kept small, like every buffer of the converter: the child's peak as the
// kernel counts it at its end starts from what this process had resident.
constexpr std::size_t Chunk = 64 * 1024;
