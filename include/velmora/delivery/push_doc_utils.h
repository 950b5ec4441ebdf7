#pragma once

#include <cstdint>
#include <string>

#include "velmora/base/variant.h"
#include "velmora/db/recordset.h"
#include "velmora/delivery/send_method.h"

namespace velmora {

// Velmora.PushDocUtils: pushes published documents to the receiving partners' own systems by
// their send methods (folder, FTP, HTTP(S) form post, plug-in, EDI drop folder), and records
// every execution: a SENDMETHODHISTORY row (SENT, or NOTSENT with the id of the
// PUBLICATIONERRORS row written for the failure). Failed executions are repeated from the
// error box by RepushDocumentFromErrorBox only. Stateless; every call opens its own
// connections. HTTP and FTP go through core::CurrentEnv().Transfer(); their connect and
// transfer time-outs and the trusted certificate authorities come from section "TRANSFER" of
// the site configuration (keys "ConnectTimeoutSeconds", default 30; "TimeoutSeconds", default
// 300; "MaxReplyBytes", default 16 MB; "CAFile", default the system's; "FtpPassive", default
// no: FTP data connections in active mode).
//
// Passwords of send methods never appear in logs, errors or publication errors; an address
// written with an account ("ftp://user:secret@host/") is shown with "***" for its password.
// Output and attachment file names are plain names inside the send method's folder (or FTP
// directory): a name with a folder part or ".." fails the send.
class PushDocUtils {
 public:
  // Pushes the document to every receiving partner (see PushDocumentToReceivers), then raises
  // PushDocumentError (label "ZODAR4327") when the document has an open publication error.
  void PushDocumentToReceiversWithErrorRaise(int32_t i_lDocID, const std::string& i_sDocTypeID,
                                             const std::string& i_sXMLStr = "");
  // Pushes the document by every due send method of every partner that has a recipient of it
  // on the type's distribution list: per partner the send method rules are evaluated once,
  // and only the send methods of the selected rule (-1 when none) with bAutoPush run. Every
  // failure becomes a publication error ("ZODAR0883" per send method, "ZODAR0875" otherwise)
  // and a NOTSENT row; the status becomes DOCUMENTSENT when a push was attempted. A blank
  // `i_sXMLStr` is the stored XML body. Raises only a failure that cannot be recorded either
  // (the database is gone), so that an unrecorded failure is never taken for success.
  void PushDocumentToReceivers(int32_t i_lDocID, const std::string& i_sDocTypeID,
                               const std::string& i_sXMLStr = "");
  // Executes every send method of one partner for the rule its rules select (bAutoPush not
  // consulted). True when at least one ran and none failed; false when the partner has none
  // (nothing changes then) or after a failure. Never raises.
  bool PushDocumentToReceiver(int32_t i_lBPID, int32_t i_lDocID, const std::string& i_sDocTypeID,
                              const std::string& i_sXMLStr = "");
  // Executes one send method and records it; an earlier publication error
  // `i_lPublicationErrorID` (> 0) is closed either way. A failure writes a publication error
  // and a NOTSENT row and raises CannotExecuteSendMethod (label "ZODAR0875").
  void ExecuteSendMethod(int32_t i_lBPID, int32_t i_lDocID, int32_t i_lSendMethodID,
                         int32_t i_lruleid, const std::string& i_sXMLStr = "",
                         int32_t i_lPublicationErrorID = 0);
  // Whether the partner has send methods without rule for the type, or rules attached to send
  // methods. `iDocID` is not consulted.
  bool CanPush(int32_t iBPID, int32_t iDocID, const std::string& iDocTypeID);
  // The field's text trimmed of spaces; "" for null. Reported as
  // "Velmora.PushDocUtils.GetField.<name>".
  std::string GetField(db::Recordset& i_oRS, const std::string& i_sFieldName);
  // Executes again the send method of publication error `i_lPublicationErrorID` with rule 0;
  // only the sender of document `i_lDocID` may (compared ignoring case), anyone else gets
  // PushDocumentError and nothing runs.
  void RepushDocumentFromErrorBox(const std::string& i_sCurrentUser, int32_t i_lDocID,
                                  int32_t i_lPublicationErrorID);
  // The send method of the history row of a publication error; 0 when none.
  int32_t GetSendMethodIDByPublicationErrorID(int32_t i_lPublicationErrordID);
  // Partner, send method, document and sender of the history row of a publication error;
  // 0, 0, 0 and "0" when there is none.
  void GetSendMethodInfoViaPublicationError(int32_t i_lPublicationErrordID,
                                            int32_t& o_lBusinessPartnerID, int32_t& o_lSendMethodID,
                                            int32_t& o_lDocumentID, std::string& o_sSender);
  // Whether the number is CannotExecuteSendMethod.
  bool ErrorIsExecSendMethodError(const Variant& i_lErrNumber);
  // The text form-encoded, with every "=" as "%3D".
  std::string URLEncode(const std::string& iStr);

  // The e-mail transport: mails the document (`i_vSendData` as prepared for the send method's
  // format) as a file to the send method's user, in the user's language, or to its address,
  // from the document's sender, with the sender's attachments when the extension array's flag
  // is set. Raises, with the recipient, sender and file named, when the mail cannot be sent.
  void SendByEmail2(int32_t i_lDocID, const Variant& i_vSendData,
                    TSendMethodProperties& i_uProperties, VariantArray& i_aProperties24);
  // The older form, without attachments: mails the document, removes the written file and logs
  // that the form is no longer supported.
  void SendByEmail(int32_t i_lDocID, const Variant& i_vSendData,
                   TSendMethodProperties& i_uProperties);
  // The fax transport: SendByEmail2 to the address at the mail-to-fax gateway of parameter
  // "FaxServer".
  void SendByFax2(int32_t i_lDocID, Variant& i_vSendData, TSendMethodProperties& i_uProperties,
                  VariantArray& i_aProperties24);
  // The older form through SendByEmail; logs that the form is no longer supported.
  void SendByFax(int32_t i_lDocID, Variant& i_vSendData, TSendMethodProperties& i_uProperties);
};

}  // namespace velmora
