#include "model/daily_protocol.hpp"

#include "platform/number_text.hpp"

namespace arbolab {

void appendProtocolLines(std::string& out, int YEAR, int NU, int M, const ProtocolDays& d) {
    for (int I = 1; I <= M; ++I) {
        appendInt(out, YEAR, 4);
        appendInt(out, NU + I, 4);
        out += ' ';
        appendFixed(out, d.TEM[I], 8, 2);
        appendFixed(out, d.PRE[I], 8, 2);
        appendFixed(out, d.MOISTURE[I], 8, 3);
        appendFixed(out, d.K6[I], 8, 2);
        appendFixed(out, d.TR[I], 6, 2);
        appendFixed(out, d.DEP[I], 8, 2);
        appendFixed(out, d.GR_DOUBLE[I], 8, 4);
        out += ' ';
        appendFixed(out, d.SM_DOUBLE[I], 8, 4);
        out += ' ';
        appendFixed(out, d.GRTEMP[I], 8, 2);
        out += ' ';
        appendFixed(out, d.DL[I], 6, 2);
        appendFixed(out, d.CUMULITIVE_RATE[I], 8, 2);
        appendFixed(out, d.TOTAL_TEMP[I], 8, 2);
        appendFixed(out, d.Tbeg, 10, 0);
        out += "\r\n";
    }
}

void DailyProtocol::writeYear(int GRRT_CHECK, int YEAR, int NU, int M, const ProtocolDays& days) {
    buffer_.clear();
    if (GRRT_CHECK == 0) {
        buffer_ += PROTOCOL_HEADER;
        buffer_ += "\r\n";
    }
    appendProtocolLines(buffer_, YEAR, NU, M, days);
    if (!write_) return;
    if (GRRT_CHECK == 0) file_.create(buffer_);
    else file_.append(buffer_);
}

}  // namespace arbolab
