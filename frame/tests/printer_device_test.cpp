/*
 * Checks how a printer entry in the style of win.ini is split into device, driver and port, and
 * how a page's text metrics follow from its pixel sizes. The split is driven by a table of good
 * and bad values; the metrics are worked out from plain numbers, so no printer is needed.
 */
#include "printer_device.h"

#include <gtest/gtest.h>

namespace {

struct DeviceCase {
  const char* value;
  bool printer;
  const char* device;
  const char* driver;
  const char* port;
};

TEST(PrinterDevice, SplitsTheWinIniValue) {
  const DeviceCase cases[] = {
      {"PDF,wineps.drv,CUPS:PDF", true, "PDF", "wineps.drv", "CUPS:PDF"},
      {"HP LaserJet III,HPPCL5A,LPT1:", true, "HP LaserJet III", "HPPCL5A", "LPT1:"},
      {"Epson,EPSON9 LPT1:", true, "Epson", "EPSON9", "LPT1:"},  // blank ends the driver
      {"Epson, EPSON9, LPT2:,extra", true, "Epson", "EPSON9", "LPT2:"},
      {"PDF,wineps.drv", false, "", "", ""},  // no port: no printer
      {"PDF,wineps.drv,", false, "", "", ""},
      {"PDF", false, "", "", ""},
      {"", false, "", "", ""},
      {",,", false, "", "", ""},
  };
  for (const DeviceCase& c : cases) {
    frame::PrinterDevice d;
    EXPECT_EQ(c.printer, frame::ParsePrinterDevice(c.value, &d)) << c.value;
    // For a refused value the output fields are left unchecked, so this table sets no rule for
    // what they hold.
    if (!c.printer) continue;
    EXPECT_EQ(c.device, d.device) << c.value;
    EXPECT_EQ(c.driver, d.driver) << c.value;
    EXPECT_EQ(c.port, d.port) << c.value;
  }
}

TEST(PrinterDevice, OnlyTheFirst64CharactersCount) {
  // The second comma stands at offset 72 (2 + 70), so a parser that stops at 64 characters finds
  // no port.
  std::string value = "P," + std::string(70, 'D') + ",LPT1:";
  EXPECT_FALSE(frame::ParsePrinterDevice(value, nullptr));  // the port lies past 64
}

TEST(PrinterDevice, Metrics) {
  // 300 dpi A4 with a 12-point font: 50 + 0 pixel lines.
  frame::PrinterMetrics m = frame::ComputePrinterMetrics(2479, 3508, 50, 0, 25);
  EXPECT_EQ(50, m.lineHeight);
  // 2479 / 25 is 99.16 and 3508 / 50 is 70.16; both round down, as part of a column or line cannot
  // be printed on.
  EXPECT_EQ(99, m.columns);
  EXPECT_EQ(70, m.linesPerPage);
  // A font with no height or width must give zero counts, not a division by zero.
  m = frame::ComputePrinterMetrics(2479, 3508, 0, 0, 0);
  EXPECT_EQ(0, m.columns);
  EXPECT_EQ(0, m.linesPerPage);
}

}  // namespace
