#pragma once
// The distribution channel number that the program was built or started for.
namespace framework {

class DistributionChannel {
  public:
    // The "channel" program setting as an integer; 0 when it is not set. Throws
    // common::FormatException when the setting is not a whole number.
    static int Number();
};

}  // namespace framework
