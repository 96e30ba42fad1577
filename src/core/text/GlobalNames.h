#pragma once
// The fixed vocabulary of the system: names of the standard tables and variables, start-method
// keywords, the field names of the address record, the yes/no texts, separators and markers of
// the text files, and the lock that serializes the language's parser.
//
// Every constant is an inline variable defined here. Dynamic initialization of inline variables
// is ordered by their appearance: a file that includes this header sees them built before any
// of its own static objects, so no static object of another file can observe them unbuilt, and
// they are destroyed after it. Names are compared case-sensitively and byte by byte.

#include <mutex>
#include <string>
#include <string_view>

// Serializes every call into the scanner and parser, which keep their state in globals. The
// same thread may enter it again.
inline std::recursive_mutex g_parserLock;

// Standard tables of a treatment.
inline const std::string g_tableGlobals = "globals";
inline const std::string g_tableSubjects = "subjects";
inline const std::string g_tableSummary = "summary";
inline const std::string g_tableContracts = "contracts";
// Session-level standard tables.
inline const std::string g_tableLogfile = "logfile";
inline const std::string g_tableClients = "clients";
inline const std::string g_tableTreatments = "treatments";
inline const std::string g_tableSessionGlobals = "sessionglobals";
inline const std::string g_tableParticipations = "participations";
// Former name of "clients"; documents of version 45 and below still refer to it.
inline const std::string g_tableSession = "session";

// Values of the standard variable "StartMethod".
inline const std::string g_startMethodAuto = "auto";
inline const std::string g_startMethodMenu = "menu";
inline const std::string g_startMethodNone = "";

// Standard variables that the system creates in the standard tables and fills.
inline const std::string g_varAuctionNoStop = "AuctionNoStop";
inline const std::string g_varAuctionStop = "AuctionStop";
inline const std::string g_varBackupFileName = "BackupFileName";
inline const std::string g_varBaseTreatment = "BaseTreatment";
inline const std::string g_varClientName = "ClientName";
inline const std::string g_varClientNumber = "ClientNumber";
inline const std::string g_varEmptyString = "EmptyString";
inline const std::string g_varEndTimeString = "EndTimeString";
inline const std::string g_varErrorCode = "ErrorCode";
inline const std::string g_varErrorMessage = "ErrorMessage";
// printf format of the numbered variables ErrorParam1, ErrorParam2, ... of "logfile".
inline const std::string g_varErrorParamFormat = "ErrorParam%d";
inline const std::string g_varErrorString = "ErrorString";
inline const std::string g_varFileName = "FileName";
inline const std::string g_varFinalProfit = "FinalProfit";
inline const std::string g_varFinishedPeriod = "FinishedPeriod";
inline const std::string g_varGroup = "Group";
inline const std::string g_varLastClientNumber = "LastClientNumber";
inline const std::string g_varLeaveStage = "LeaveStage";
inline const std::string g_varMessageString = "MessageString";
inline const std::string g_varMoneyAdded = "MoneyAdded";
inline const std::string g_varMoneyEarned = "MoneyEarned";
inline const std::string g_varMoneyToPay = "MoneyToPay";
inline const std::string g_varNumPeriods = "NumPeriods";
inline const std::string g_varNumberOfSubjects = "NumberOfSubjects";
inline const std::string g_varParticipate = "Participate";
inline const std::string g_varParticipationID = "ParticipationID";
inline const std::string g_varPeriod = "Period";
inline const std::string g_varPriority = "Priority";
inline const std::string g_varProfit = "Profit";
inline const std::string g_varRemainingSeconds = "RemainingSeconds";
inline const std::string g_varRepeatTreatment = "RepeatTreatment";
inline const std::string g_varRepetition = "Repetition";
inline const std::string g_varShowUpFee = "ShowUpFee";
inline const std::string g_varShowUpFeeInvested = "ShowUpFeeInvested";
inline const std::string g_varStartInPeriod = "StartInPeriod";
inline const std::string g_varStartMethod = "StartMethod";
inline const std::string g_varStartTimeString = "StartTimeString";
inline const std::string g_varStateString = "StateString";
inline const std::string g_varSubject = "Subject";
inline const std::string g_varTotalProfit = "TotalProfit";
inline const std::string g_varTreatmentID = "TreatmentID";
inline const std::string g_varTreatmentNumber = "TreatmentNumber";

// Field names of a subject's address record, in the order of its header line.
inline const std::string g_fieldFirstName = "firstName";
inline const std::string g_fieldLastName = "lastName";
inline const std::string g_fieldAdress = "adress";
inline const std::string g_fieldZipCode = "zipCode";
inline const std::string g_fieldLocation = "location";
inline const std::string g_fieldTelNumber = "telNumber";
inline const std::string g_fieldEmailAddress = "emailAddress";
inline const std::string g_fieldMoreExperiments = "moreExperiments";

// Texts, separators and markers.
inline const std::string g_textYes = "yes";
inline const std::string g_textNo = "no";
inline const std::string g_tab = "\t";      // field separator of every table text
inline const std::string g_newline = "\n";  // line end of table texts and text dumps
// Field name that selects the "marked field" forms of the input error messages.
inline const std::string g_markedFieldName = "__";
// First cell of the header line of the clients table text.
inline const std::string g_addressFileMark = "\"@@\"";
// Text of a missing cell of an in-memory text table.
inline const std::string g_missingCellText = "-";
inline const std::string g_markX = "x";
inline const std::string g_markDot = ".";
// End marker line of the session's table log (two blanks).
inline const std::string g_endMarker = "<<  end";
inline const std::string g_emptyCString = "";

// Table file lines that begin with the banner are recognized by the data file tools.
inline constexpr std::string_view kCitationBanner = "***** ";
inline const std::string g_citationBanner{kCitationBanner};
inline constexpr int g_citationBannerLength = int(kCitationBanner.size());
