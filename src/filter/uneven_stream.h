// A series at uneven abscissae, with gaps and standard deviations, filtered
// as its samples arrive by talmo_filter_uneven on overlapping blocks, in
// memory that depends on the window only.
//
// Each call fits the samples held; of its outputs it keeps those whose
// windows lie inside them: an NP window holds every one of its samples, a
// span window has a sample beyond each of its ends (or the series' own
// end), so that each output is the whole series' own, bit for bit (the
// running integral too: its sum goes on from block to block).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "filter/uneven.h"
#include "kernel.h"
#include "plan.h"
#include "talmo/filter.hpp"

namespace talmo::filter {

struct UnevenOutputs {
  std::vector<double> values;
  std::vector<double> errors;  // with standard errors only
  // For each value, what its window held: FITTED from enough present
  // samples, all finite (with the running integral, every window up to it),
  // so that a value that is not finite is beyond the range of the doubles;
  // ESTIMATED when its standard error is a number (from enough present
  // samples, with sigma; without, all finite and more than degree + 1), so
  // that an error that is not finite is beyond it.
  enum : char { FITTED = 1, ESTIMATED = 2 };
  std::vector<char> from_finite;
};

// What stops the stream, at a sample counted from 0 in the series.
struct UnevenFault {
  enum Kind {
    NONE,
    ABSCISSA,   // not finite, or not above the one before
    SIGMA,      // not finite and above 0 where its sample is given
    TOO_SHORT,  // the series ended with fewer samples than NP
    TOO_WIDE,   // a span window holds more than MOST_SPAN_SAMPLES: sample is
                // the output's whose window it is, the first not given
    NO_MEMORY,
  } kind = NONE;
  std::size_t sample = 0;
};

class UnevenStream {
 public:
  // The design checked by uneven_design_problem; weighted: each sample comes
  // with its standard deviation; errors: each output with its standard error;
  // numbered: the abscissae are the samples' numbers, so that an NP window
  // without a gap gives the evenly spaced filter's own sum (talmo_filter_gappy).
  UnevenStream(const talmo_uneven_design& design, bool weighted, bool errors,
               bool numbered = false);

  // No bound on the outputs a call fits.
  static constexpr std::size_t ALL = static_cast<std::size_t>(-1);

  // Takes the next samples (sigma ignored unless weighted), and appends to
  // out the outputs that they make known, in order; of the fits, at most
  // `most`, the others then left behind for the next call. On a fault,
  // those that the samples before the one at fault decide, and the stream
  // takes no more.
  UnevenFault push(const double* t, const double* y, const double* sigma, std::size_t count,
                   UnevenOutputs& out, std::size_t most = ALL);

  // Appends every output that the samples so far decide (push may wait for
  // enough of them to be worth a call), of the fits at most `most`: for
  // input that comes slowly, and for the outputs left behind.
  UnevenFault flush(UnevenOutputs& out, std::size_t most = ALL);

  // Outputs that the samples so far decide were left behind by `most`.
  bool behind() const { return behind_ && !stopped_; }

  // The series has ended: appends the remaining outputs.
  UnevenFault finish(UnevenOutputs& out);

  // The series is cut short: appends the outputs that do not depend on
  // where it ends (or those before a fault among the samples held).
  UnevenFault stop(UnevenOutputs& out);

  // The outputs so far whose windows held too few present samples (NaN),
  // and the first of them.
  std::size_t unfit() const { return unfit_; }
  std::optional<std::size_t> first_unfit() const { return first_unfit_; }

 private:
  // Fits the samples held into values_ (and errors_of_), of the fits the
  // outputs first..end - 1 of them alone: a talmo_filter_uneven status, and
  // in where the sample it names.
  int fit_held(std::size_t first, std::size_t end, std::size_t& where);
  // One past the last output that the samples held decide.
  std::size_t decided(bool ends) const;
  // Fits the samples held and keeps the outputs they decide, at once or
  // when they are worth a call.
  UnevenFault compute(bool ends, bool now, UnevenOutputs& out, std::size_t most = ALL);
  // A span window that holds more than MOST_SPAN_SAMPLES: the outputs before
  // it, and the fault.
  UnevenFault refuse_too_wide(UnevenOutputs& out);
  // The samples held checked, without their fits.
  UnevenFault check(UnevenOutputs& out);
  // A refusal of talmo_filter_uneven's at the sample held `where`: the
  // outputs before it, and the fault.
  UnevenFault failed(int status, std::size_t where, UnevenOutputs& out);
  void sum_steps(std::size_t from, std::size_t end);
  void keep(std::size_t from, std::size_t end, UnevenOutputs& out);
  // Counts the outputs first..end whose windows have too few present
  // samples, and tells which are fitted from finite ones alone.
  void judge_windows(std::size_t from, std::size_t end, UnevenOutputs& out);
  // Lets go of the samples that no output to come needs.
  void let_go();

  talmo_uneven_design design_;
  talmo_uneven_design fitted_;  // what the samples held are filtered with
  // For numbered samples without weights or errors: the evenly spaced filter
  // of the same window, which talmo_filter_gappy applies.
  std::optional<Plan> even_;
  bool weighted_;
  bool errors_;
  std::vector<double> t_, y_, sigma_;  // the samples from base_ on
  std::size_t base_ = 0;
  std::size_t next_ = 0;  // the next output
  RunningSum sum_;        // the running integral's, to the last output
  bool stopped_ = false;
  bool behind_ = false;
  std::size_t unfit_ = 0;
  std::optional<std::size_t> first_unfit_;
  bool integral_spoiled_ = false;  // a window so far had too few samples, or an infinite one
  // Kept from call to call.
  std::vector<double> values_, errors_of_;
  std::vector<std::size_t> present_, infinite_;  // before each sample held
};

}  // namespace talmo::filter
