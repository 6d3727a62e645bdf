// The printer named in WIN.INI ("windows"/"device": "DEVICE,DRIVER,PORT") and the metrics a page
// writer lays its lines out by. Pure parts of the frame's printing support.
#pragma once
#include <string>

namespace frame {

struct PrinterDevice {
  std::string device;  // up to the first ","
  std::string driver;  // then ended by "," or " "
  std::string port;    // then ended by "," or " "
};

// Splits a WIN.INI device value. False (no printer) when the device, the driver or the port is
// missing or empty. Only the first 64 characters of the value are looked at.
bool ParsePrinterDevice(const std::string& value, PrinterDevice* out);

// Metrics of a printer's default font: line height = font height + external leading; columns =
// horizontal resolution / average character width; lines per page = vertical resolution / line
// height. Zero divisors give 0.
struct PrinterMetrics {
  int lineHeight = 0;
  int columns = 0;
  int linesPerPage = 0;
};
PrinterMetrics ComputePrinterMetrics(int horzRes, int vertRes, int fontHeight, int externalLeading,
                                     int averageCharWidth);

}  // namespace frame
