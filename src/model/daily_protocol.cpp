#include "model/daily_protocol.hpp"

#include "platform/number_text.hpp"

namespace arbolab {

void appendProtocolLines(std::string& out, int YEAR, int NU, int M, const ProtocolDays& d) {
    // One line at a time in a scratch buffer large enough for 13 fields at
    // their longest, then one append.
    char line[16 * MAX_FIXED_CHARS];
    for (int I = 1; I <= M; ++I) {
        char* p = line;
        p = putInt(p, YEAR, 4);
        p = putInt(p, NU + I, 4);
        *p++ = ' ';
        p = putFixed(p, d.TEM[I], 8, 2);
        p = putFixed(p, d.PRE[I], 8, 2);
        p = putFixed(p, d.MOISTURE[I], 8, 3);
        p = putFixed(p, d.K6[I], 8, 2);
        p = putFixed(p, d.TR[I], 6, 2);
        p = putFixed(p, d.DEP[I], 8, 2);
        p = putFixed(p, d.GR_DOUBLE[I], 8, 4);
        *p++ = ' ';
        p = putFixed(p, d.SM_DOUBLE[I], 8, 4);
        *p++ = ' ';
        p = putFixed(p, d.GRTEMP[I], 8, 2);
        *p++ = ' ';
        p = putFixed(p, d.DL[I], 6, 2);
        p = putFixed(p, d.CUMULITIVE_RATE[I], 8, 2);
        p = putFixed(p, d.TOTAL_TEMP[I], 8, 2);
        p = putFixed(p, d.Tbeg, 10, 0);
        *p++ = '\r';
        *p++ = '\n';
        out.append(line, p);
    }
}

void DailyProtocol::writeYear(int GRRT_CHECK, int YEAR, int NU, int M, const ProtocolDays& days) {
    if (mode_ == ProtocolMode::Skip) return;
    buffer_.clear();
    if (GRRT_CHECK == 0) {
        buffer_ += PROTOCOL_HEADER;
        buffer_ += "\r\n";
    }
    appendProtocolLines(buffer_, YEAR, NU, M, days);
    if (mode_ != ProtocolMode::Write) return;
    if (GRRT_CHECK == 0) file_.create(buffer_);
    else file_.append(buffer_);
}

}  // namespace arbolab
