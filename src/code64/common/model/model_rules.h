// The rule compiler: Judge expressions to condition programs, and the Item, Action, Transact, Alert,
// AlertAction and Exclusive statements.
#pragma once

#include <cstdint>
#include <vector>

#include "model/model_parse.h"

namespace hlcs::core {

int OnJudge(ModelParseContext&, ModelStatement&);
int OnItemRule(ModelParseContext&, ModelStatement&);
int OnAction(ModelParseContext&, ModelStatement&);
int OnTransact(ModelParseContext&, ModelStatement&);
int OnAlert(ModelParseContext&, ModelStatement&);
int OnAlertAction(ModelParseContext&, ModelStatement&);
int OnExclusive(ModelParseContext&, ModelStatement&);
uint32_t ParseRuleRef(const char* text);
// ResolveRuleRef - the stored form of a reference for a field that expects `kind`.
uint32_t ResolveRuleRef(const ModelParseContext& ctx, const char* text, uint32_t kind);
bool IsValidJudgeProgram(const std::vector<ConditionCell>& program);
// CompileJudgeExpression - the program of a Judge value, or false when an operand is unknown.
bool CompileJudgeExpression(ModelParseContext& ctx, ModelToken& value, std::vector<ConditionCell>* program);
const JudgeBlock* FindJudgeBySymbol(const ModelParseContext& ctx, const char* name);
int32_t LookupRuleSymbol(const ModelParseContext& ctx, const char* name, int table);

}  // namespace hlcs::core
